/*
 * Runs real hook scripts through HookRunner and checks what they receive and when they are
 * refused. The installed script appends a line to a file named by OUT, which the fixture passes in
 * the environment. Hooks run in the background, so lines() polls that file until enough runs have
 * been recorded. Refusals are counted in the captured log instead.
 */
#include "GitRepo.h"
#include "sessions/HookRunner.h"
#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quenmar::HookEvent;
using quenmar::HookRunner;
using quenmar::ProcessEnvironment;
using quenmar::Session;
using quenmar::test::readFile;
using quenmar::test::waitUntil;
using quenmar::test::writeFile;

namespace {

// Appends one line per run: the event, the three arguments, the QUENMAR_*
// variables and the folder it ran in, separated by "|".
const std::string recorder =
    "#!/bin/sh\n"
    "printf '%s|%s|%s|%s|%s|%s|%s|%s|%s|%s\\n' \"$QUENMAR_EVENT\" \"$1\" \"$2\" \"$3\" \"$QUENMAR_CWD\" "
    "\"$QUENMAR_SESSION_ID\" \"$QUENMAR_SESSION_KEY\" \"$QUENMAR_TITLE\" \"$QUENMAR_BRANCH\" \"$(pwd)\" >> \"$OUT\"\n";

class HookRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(hooks);
        // Set explicitly because the mode of a new folder depends on the umask, and a folder
        // writable by others makes the runner refuse its scripts.
        chmod(hooks.c_str(), 0700);
        environment.insert("OUT", QString::fromStdString(out.string()));
    }

    void install(const std::string& name, mode_t mode, const std::string& body = recorder)
    {
        writeFile(hooks / name, body);
        // The mode is set after writing, so it is exact whatever the umask is.
        chmod((hooks / name).c_str(), mode);
    }

    // The lines written so far, once `count` of them are there.
    std::vector<std::string> lines(std::size_t count)
    {
        std::vector<std::string> result;
        // Each poll reads the file from the start, so the earlier lines have to be dropped first.
        // If the wait runs out, the lines found so far are returned, which is why callers check
        // the size before they index.
        waitUntil([&] {
            result.clear();
            if (!fs::exists(out))
                return false;
            std::istringstream text(readFile(out));
            for (std::string line; std::getline(text, line);)
                result.push_back(line);
            return result.size() >= count;
        });
        return result;
    }

    Session session() const
    {
        Session s;
        // The two identifiers differ on purpose: the script gets this one as QUENMAR_SESSION_KEY
        // and "conv-1" as QUENMAR_SESSION_ID, so a mix-up would show.
        s.id = "0b1c2d3e-0000-4000-8000-000000000001";
        s.sessionId = "conv-1";
        s.cwd = QString::fromStdString(home.root().string());
        s.customName = "Mein Titel";
        s.branch = "stored";
        return s;
    }

    // Has to stay the first member, because hooks and out are initialised from it.
    quenmar::test::TempHome home;
    fs::path hooks = home.home() / ".config/quenmar/hooks";
    fs::path out = home.root() / "hook-runs.txt";
    ProcessEnvironment environment;
};

TEST_F(HookRunnerTest, RunsTheScriptWithTheSessionsDetails)
{
    // Makes sure that the runner looks in the temporary home before any script is installed.
    ASSERT_EQ(HookRunner::hooksFolder().toStdString(), hooks.string());
    install("session-new", 0700);
    install("session-remove", 0755);
    const std::string cwd = home.root().string();

    HookRunner::run(HookEvent::newSession, session(), environment);
    // Waiting here fixes the order of the lines; two background runs could otherwise append in
    // either order.
    ASSERT_EQ(lines(1).size(), 1u);
    Session untitled = session();
    // An empty title, a folder that does not exist and no branch: the script still runs, with
    // empty fields in their places. The "|||" expected after the key holds the empty title and the
    // empty branch.
    untitled.customName = "";
    untitled.cwd = QString::fromStdString(cwd + "/gone");
    untitled.branch.reset();
    HookRunner::run(HookEvent::remove, untitled, environment);

    const auto runs = lines(2);
    ASSERT_EQ(runs.size(), 2u);
    const std::string key = "0b1c2d3e-0000-4000-8000-000000000001";
    EXPECT_EQ(runs[0], "session-new|" + cwd + "|conv-1|Mein Titel|" + cwd + "|conv-1|" + key + "|Mein Titel|stored|" + cwd);
    // A missing folder is still passed; the script runs in our own folder.
    EXPECT_EQ(runs[1], "session-remove|" + cwd + "/gone|conv-1||" + cwd + "/gone|conv-1|" + key + "|||" +
                           QDir::currentPath().toStdString());
}

TEST_F(HookRunnerTest, ActiveWorktreeGivesFolderAndBranch)
{
    quenmar::test::GitRepo repo(home.root() / "repo");
    const fs::path linked = repo.addWorktree("repo-login", "feature/login");
    install("session-focus", 0755);
    Session s = session();
    s.cwd = QString::fromStdString(repo.folder().string());
    // The worktree takes precedence over cwd, and its branch is the one checked out there,
    // "feature/login", not the "stored" one from the session.
    s.activeWorktree = QString::fromStdString(linked.string());

    HookRunner::run(HookEvent::focus, s, environment);
    const auto runs = lines(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], "session-focus|" + linked.string() + "|conv-1|Mein Titel|" + linked.string() +
                           "|conv-1|" + s.id.toStdString() + "|Mein Titel|feature/login|" + linked.string());
}

TEST_F(HookRunnerTest, RefusesScriptsOthersCouldChange)
{
    const QString refusal = QStringLiteral("ignoriert: gehört nicht dir oder ist für andere beschreibbar");
    quenmar::test::LogCapture log;

    install("session-new", 0644);  // not executable: silently nothing
    HookRunner::run(HookEvent::newSession, session(), environment);
    EXPECT_EQ(log.count(refusal), 0);

    // Write permission for the group is enough for a refusal.
    install("session-new", 0775);
    HookRunner::run(HookEvent::newSession, session(), environment);
    EXPECT_EQ(log.count(refusal), 1);

    // The script itself is now acceptable, but whoever may write to the folder could replace it,
    // so the folder's mode counts too.
    install("session-new", 0755);
    chmod(hooks.c_str(), 0775);
    HookRunner::run(HookEvent::newSession, session(), environment);
    EXPECT_EQ(log.count(refusal), 2);

    // A link is judged by its target, whatever the link's own mode.
    chmod(hooks.c_str(), 0755);
    const fs::path target = home.root() / "scripts/focus";
    writeFile(target, recorder);
    chmod(target.c_str(), 0777);
    fs::create_symlink(target, hooks / "session-focus");
    HookRunner::run(HookEvent::focus, session(), environment);
    EXPECT_EQ(log.count(refusal), 3);

    // With the target repaired, both hooks run. The new-session script has been acceptable since
    // its mode became 0755 and was held back only by its folder.
    chmod(target.c_str(), 0755);
    HookRunner::run(HookEvent::focus, session(), environment);
    HookRunner::run(HookEvent::newSession, session(), environment);
    const auto runs = lines(2);
    // Exactly two lines also show that none of the refused runs above started its script.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(log.count(refusal), 3);
    std::vector<std::string> events;
    for (const std::string& line : runs)
        events.push_back(line.substr(0, line.find('|')));
    // The two hooks were started without waiting in between, so either may have written first.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"session-focus", "session-new"}));
}

}  // namespace
