/*
 * Starts the built binary for a test, either left running beside it or run once as a client whose
 * output is read. For the former, the constructor forks, waitForExit polls and reaps, and the
 * destructor kills what was not reaped, with m_exited recording that the pid is used up.
 * ScopedEnvironment changes this process's own variables, so it has to be alive when a child is
 * started.
 */
#include "AppProcess.h"

#include "support/Fixtures.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace quenmar::test {

AppProcess::AppProcess(const std::vector<std::string>& arguments, const std::filesystem::path& output)
    : m_output(output)
{
    std::vector<std::string> argv{(binaryFolder() / "quenmar").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These point into the strings of argv, which must not grow or move from here on.
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::setpgid(0, 0);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // A signal mask survives execv, so signals blocked in the test would stay blocked in the
        // application.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
}

AppProcess::~AppProcess()
{
    // Once reaped, the pid may belong to another process. The second kill reaches a child that has
    // not yet entered its own group.
    if (m_pid > 0 && !m_exited) {
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

void AppProcess::signal(int number) const
{
    ::kill(m_pid, number);
}

std::optional<int> AppProcess::waitForExit(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!m_exited) {
        int status = 0;
        // Polled before the deadline is checked, so a limit of 0 ms still notices an ended
        // process. After death by signal m_exited is true while m_status stays empty.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_exited = true;
            if (WIFEXITED(status))
                m_status = WEXITSTATUS(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_status;
}

std::string AppProcess::output() const
{
    return readFile(m_output);
}

ChildResult quenmarRun(std::vector<std::string> words)
{
    words.insert(words.begin(), (binaryFolder() / "quenmar").string());
    return runChild(words, std::chrono::seconds(30));
}

std::string listedSessionField(const std::string& key, const char* member)
{
    const ChildResult listed = quenmarRun({"ls", "--json"});
    // Output that is not JSON gives an empty object, so the loops find nothing.
    const QJsonObject out = QJsonDocument::fromJson(QByteArray::fromStdString(listed.output)).object();
    for (const QJsonValue& group : out["groups"].toArray())
        for (const QJsonValue& session : group["sessions"].toArray())
            if (session["key"].toString().toStdString() == key)
                return session[QLatin1StringView(member)].toString().toStdString();
    return {};
}

ScopedEnvironment::ScopedEnvironment(const std::map<std::string, std::string>& variables)
{
    for (const auto& [name, value] : variables) {
        if (name == "HOME" || name == "PATH")
            continue;
        const char* old = std::getenv(name.c_str());
        // An empty optional marks a variable that was unset, which the destructor removes again.
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv(name.c_str(), value.c_str(), 1);
    }
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (const auto& [name, value] : m_saved)
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
}

}  // namespace quenmar::test
