#pragma once

// A copy of the lock-holder helper, under a name and in a folder the test
// chooses, running on one data folder: the instance lock judges a holder by
// its executable, so the tests need real processes with real names.
#include "support/Fixtures.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace quenmar::test {

class LockHolderProcess {
public:
    // Copies the helper to `executable` (once) and starts it on `dataFolder`;
    // `answer` waits for what it found.
    LockHolderProcess(const std::filesystem::path& executable, const std::filesystem::path& dataFolder)
    {
        std::filesystem::create_directories(executable.parent_path());
        if (!std::filesystem::exists(executable))
            std::filesystem::copy_file(binaryFolder() / "quenmar-lock-holder", executable);
        int input[2], output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::execl(executable.c_str(), executable.c_str(), dataFolder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = output[0];
    }
    ~LockHolderProcess()
    {
        release();
        if (m_output >= 0)
            ::close(m_output);
    }
    LockHolderProcess(const LockHolderProcess&) = delete;
    LockHolderProcess& operator=(const LockHolderProcess&) = delete;

    void release()
    {
        if (m_input < 0)
            return;
        ::close(m_input);
        m_input = -1;
        ::waitpid(m_pid, nullptr, 0);
    }

    int pid() const { return m_pid; }
    // "frei", "läuft <pid>" or "fremd"; empty when the helper did not start.
    const std::string& answer()
    {
        if (m_output >= 0) {
            char byte;
            while (::read(m_output, &byte, 1) == 1 && byte != '\n')
                m_answer += byte;
            ::close(m_output);
            m_output = -1;
        }
        return m_answer;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_answer;
};

}  // namespace quenmar::test
