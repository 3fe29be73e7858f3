/*
 * Starts a shell script in place of each real program and reads back how it was called. One script
 * plays an editor named code on the login PATH, the other is the default application named in the
 * mime lists. A test sets the editor command, opens a path, then waits for the log of the program
 * it expects. Where no program should start, the beep count or the error view on the sheets is
 * checked instead. A log is deleted once read, so a launch has to be awaited before the next one
 * is made.
 */
#include "app/EditorOpener.h"

#include "model/Settings.h"
#include "ui/ConfirmView.h"
#include "ui/OverlayPanel.h"
#include "ui/SheetPresenter.h"

#include "support/EventLoopWait.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using quenmar::EditorOpener;
using quenmar::Settings;

namespace {

// Both programs write their working folder, their argument count and each
// argument on a line of their own.
constexpr const char* loggingScript = R"(#!/bin/sh
log='%LOG%'
{ pwd; printf '%s\n' "$#"; for a in "$@"; do printf '%s\n' "$a"; done; } > "$log.part"
mv "$log.part" "$log"
)";

// The log path ends up inside single quotes in the script, so it must not contain a single quote
// itself.
void writeProgram(const fs::path& path, const std::string& log)
{
    std::string text = loggingScript;
    text.replace(text.find("%LOG%"), 5, log);
    quenmar::test::writeFile(path, text);
    // Without the execute bit the script could not be started as a program.
    fs::permissions(path, fs::perms::owner_all);
}

// The lines a program logged, once it has; empty after ten seconds.
std::vector<std::string> awaitLog(const fs::path& log)
{
    // The script renames its finished ".part" file to this name, so a log that exists is also
    // complete.
    quenmar::test::waitFor([&] { return fs::exists(log); });
    std::vector<std::string> lines;
    if (!fs::exists(log))
        return lines;
    std::istringstream in(quenmar::test::readFile(log));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Left in place, this log would satisfy the next wait before the next program had run.
    fs::remove(log);
    return lines;
}

class EditorOpenerTest : public ::testing::Test {
protected:
    EditorOpenerTest()
    {
        // The desktop's own opener would take over from the mime lists.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            unsetenv(name);
        // The opener only looks at the mime lists inside a graphical session.
        if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
            setenv("WAYLAND_DISPLAY", "quenmar-test", 1);
        const fs::path bin = home.root() / "login-bin";
        writeProgram(bin / "code", editorLog.string());
        // The application's PATH knows no editor; only the login one does.
        login = {{"PATH", QString::fromStdString(bin.string()) + ":/usr/bin:/bin"}};

        const fs::path opener = home.root() / "default-app";
        writeProgram(opener, defaultLog.string());
        // "%f" stands for one file, so this program logs three lines: working folder, "1" and the
        // path.
        quenmar::test::writeFile(home.dataHome() / "applications/logger.desktop",
                                 "[Desktop Entry]\nType=Application\nName=Logger\nExec=" + opener.string() + " %f\n");
        quenmar::test::writeFile(home.configHome() / "mimeapps.list",
                                 "[Default Applications]\ntext/plain=logger.desktop\nimage/png=logger.desktop\n"
                                 "inode/directory=logger.desktop\n");

        fs::create_directories(folder);
        quenmar::test::writeFile(textFile, "hello\n");
        QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(picture.string()), "PNG");
    }

    // The text of the error shown, or nothing.
    std::optional<QString> shownError() const
    {
        // Another view or another title also counts as no error; a false result does not mean that
        // the overlay is closed.
        if (!sheets.overlay())
            return std::nullopt;
        const auto* view = sheets.overlay()->findChild<quenmar::ConfirmView*>();
        if (!view || view->question().title != EditorOpener::errorTitle)
            return std::nullopt;
        return view->question().info;
    }

    // Declared first because the paths below are built from it while the members are initialised.
    quenmar::test::TempHome home;
    fs::path editorLog = home.root() / "editor.log";
    fs::path defaultLog = home.root() / "default.log";
    // The space here and the quote in the file name below would split or break a path passed
    // through a shell unquoted.
    fs::path folder = home.root() / "work dir";
    fs::path textFile = folder / "it's here.txt";
    fs::path picture = folder / "shot.png";
    // Handed out through a lambda, so a test can replace it after the opener is made.
    quenmar::ProcessEnvironment login;
    int beeps = 0;
    quenmar::SheetPresenter sheets{[] { return nullptr; }, [] { return nullptr; }};
    EditorOpener opener{sheets, [this] { return login; }, [this] { ++beeps; }};
};

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

}  // namespace

TEST_F(EditorOpenerTest, TheEditorGetsThePathAsOneWordAndItsOptionsSplit)
{
    // The blanks and the newline around the command must neither become arguments nor spoil the
    // program's name.
    Settings::setEditorCommand(" code \n");
    opener.openPath(q(textFile), false);
    auto lines = awaitLog(editorLog);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "1");
    EXPECT_EQ(lines[2], textFile.string());

    Settings::setEditorCommand("code -n");
    opener.openPath(q(textFile), false);
    lines = awaitLog(editorLog);
    // Working folder, "2", "-n" and the path: the option adds one line and raises the count from 1
    // to 2.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "2");
    EXPECT_EQ(lines[2], "-n");
    EXPECT_EQ(lines[3], textFile.string());

    // A folder from a terminal opens in the editor too.
    opener.openPath(q(folder), true);
    lines = awaitLog(editorLog);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], folder.string());
    EXPECT_FALSE(shownError());
}

TEST_F(EditorOpenerTest, AFolderOpensAsDotInsideIt)
{
    Settings::setEditorCommand("code --wait");
    opener.openFolderInEditor(q(folder));
    const auto lines = awaitLog(editorLog);
    ASSERT_EQ(lines.size(), 4u);
    // "." names the right folder only if the editor was started inside it.
    EXPECT_EQ(lines[0], folder.string());
    EXPECT_EQ(lines[2], "--wait");
    EXPECT_EQ(lines[3], ".");
    EXPECT_EQ(beeps, 0);
}

TEST_F(EditorOpenerTest, WithoutAnEditorOrForPicturesTheDefaultApplicationOpens)
{
    const struct {
        const char* command;
        fs::path path;
        bool isFolder;
    } cases[] = {
        {"code", picture, false},
        {"   ", textFile, false},
        {"", folder, true},
        {"", picture, false},
    };
    for (const auto& c : cases) {
        Settings::setEditorCommand(c.command);
        opener.openPath(q(c.path), c.isFolder);
        const auto lines = awaitLog(defaultLog);
        ASSERT_EQ(lines.size(), 3u) << c.path;
        EXPECT_EQ(lines[2], c.path.string());
        // Checked after the default application has logged, when the opener has already made its
        // choice.
        EXPECT_FALSE(fs::exists(editorLog));
    }
}

TEST_F(EditorOpenerTest, NoEditorOrNoFolderBeeps)
{
    Settings::setEditorCommand("  \t ");
    opener.openFolderInEditor(q(folder));
    Settings::setEditorCommand("code");
    opener.openFolderInEditor("");
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(shownError());
}

TEST_F(EditorOpenerTest, AnEditorThatIsNotThereIsReported)
{
    Settings::setEditorCommand("no-such-editor --flag");
    opener.openPath(q(textFile), false);
    // The message names the program alone, without "--flag".
    EXPECT_EQ(shownError(), "Der Editor „no-such-editor“ wurde nicht gefunden.");
    // A sheet left open would let the next check pass on the old message.
    sheets.dismiss();
    opener.openFolderInEditor(q(folder));
    EXPECT_TRUE(shownError());
    sheets.dismiss();
    // Found on the application's PATH, but not on the login one.
    login = {{"PATH", "/nonexistent"}};
    Settings::setEditorCommand("sh");
    opener.openFolderInEditor(q(folder));
    EXPECT_TRUE(shownError());
    // A missing editor is reported in the sheet only; the beep is for a blank command or no
    // folder.
    EXPECT_EQ(beeps, 0);
}
