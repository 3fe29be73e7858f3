/*
 * Checks how a typed command line is split into words and how its program is found. split()
 * returns either the words or an error with a message; locate() searches the PATH of the
 * environment handed to it and returns the full path or nothing. The tests give it a small folder
 * of their own, so the result does not hang on the machine's PATH.
 */
#include "platform/CommandWords.h"

#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using quenmar::CommandWords;

TEST(CommandWords, SplitsLikeAShellWithoutExpandingAnything)
{
    const struct {
        QString line;
        QStringList words;
    } cases[] = {
        {"code", {"code"}},
        {"  code   -n  ", {"code", "-n"}},
        {"'my editor' --wait", {"my editor", "--wait"}},
        {R"("a \"b\" c" d\ e)", {R"(a "b" c)", "d e"}},
        {"it\\'s", {"it's"}},
        // Shell syntax stays text: nothing is substituted or run.
        {"code $HOME `id` ; rm -rf x", {"code", "$HOME", "`id`", ";", "rm", "-rf", "x"}},
        {" \t ", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const auto words = CommandWords::split(c.line);
        // A blank or empty line succeeds with no words; an unclosed quote is the failure tested
        // below.
        ASSERT_TRUE(words) << c.line.toStdString();
        EXPECT_EQ(*words, c.words) << c.line.toStdString();
    }
    const auto open = CommandWords::split("code 'unterminated");
    ASSERT_FALSE(open);
    EXPECT_NE(open.error().message.find("Anführungszeichen"), std::string::npos);
}

TEST(CommandWords, LocatesProgramsOnTheGivenPathOnly)
{
    quenmar::test::TempHome home;
    const std::filesystem::path bin = home.root() / "bin";
    quenmar::test::writeFile(bin / "ed1", "#!/bin/sh\n");
    quenmar::test::writeFile(bin / "plain", "not executable\n");
    // Makes ed1 executable while "plain" stays as written, which is the one difference locate()
    // should go by.
    std::filesystem::permissions(bin / "ed1", std::filesystem::perms::owner_all);
    const QString folder = QString::fromStdString(bin.string());
    // The first entry does not exist, so the search has to carry on to the second.
    const quenmar::ProcessEnvironment environment{{"PATH", "/nonexistent:" + folder}};

    EXPECT_EQ(CommandWords::locate("ed1", environment), folder + "/ed1");
    EXPECT_EQ(CommandWords::locate("plain", environment), std::nullopt);
    // The application's own PATH is not consulted.
    EXPECT_EQ(CommandWords::locate("sh", environment), std::nullopt);
    EXPECT_EQ(CommandWords::locate("sh", {}), std::nullopt);
    // A word with a slash names the file, relative to the folder given.
    EXPECT_EQ(CommandWords::locate("./ed1", {}, folder), folder + "/ed1");
    // An absolute path needs neither a PATH nor a folder.
    EXPECT_EQ(CommandWords::locate("/bin/sh", {}), "/bin/sh");
}
