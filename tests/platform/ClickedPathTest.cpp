/*
 * Checks how a clicked word becomes a link, an existing file or folder, or nothing, and which
 * files count as text. The fixture lays out a project, a folder beside it and a home with real
 * files, since the answer depends on what is on disk. resolve() passes a word on with the project
 * as the base for relative paths and the home for "~". The second test asks isTextFile() directly,
 * with a path and whether it is a folder.
 */
#include "platform/ClickedPath.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using quenmar::ClickedPath;
using Kind = ClickedPath::Kind;

namespace {

class ClickedPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        quenmar::test::writeFile(project() / "src/a.c", "int main;\n");
        // Stands beside a plain "notes", so the word "notes:12" fits both a whole name and a name
        // with a line number. The whole name must win.
        quenmar::test::writeFile(project() / "notes:12", "odd name\n");
        quenmar::test::writeFile(project() / "notes", "plain\n");
        quenmar::test::writeFile(project() / "https:" / "example.com", "looks like a URL\n");
        quenmar::test::writeFile(home.home() / "todo.txt", "x\n");
        quenmar::test::writeFile(home.root() / "shared/lib.h", "x\n");
    }
    std::filesystem::path project() const { return home.root() / "project"; }
    QString q(const std::filesystem::path& p) const { return QString::fromStdString(p.string()); }
    ClickedPath resolve(const QString& token) const
    {
        return quenmar::resolveClickedPath(token, q(project()), q(home.home()));
    }

    quenmar::test::TempHome home;
};

TEST_F(ClickedPathTest, ResolvesTokens)
{
    struct Case {
        QString token;
        ClickedPath expected;
    };
    const QString a = q(project() / "src/a.c");
    const Case cases[] = {
        {"https://example.com", {Kind::link, "https://example.com", false}},
        {"mailto:me@example.com", {Kind::link, "mailto:me@example.com", false}},
        {"file:///etc", {Kind::link, "file:///etc", false}},
        {"src/a.c", {Kind::file, a, false}},
        {"src/a.c:12:3", {Kind::file, a, false}},
        {"src/a.c:12", {Kind::file, a, false}},
        {"notes:12", {Kind::file, q(project() / "notes:12"), false}},
        {"src//./a.c/", {Kind::file, a, false}},
        {"../shared/lib.h", {Kind::file, q(home.root() / "shared/lib.h"), false}},
        {a, {Kind::file, a, false}},
        {"~", {Kind::file, q(home.home()), true}},
        {"~/todo.txt", {Kind::file, q(home.home() / "todo.txt"), false}},
        {"~todo.txt", {}},
        {"src", {Kind::file, q(project() / "src"), true}},
        {"src/a.c.", {}},
        {"src/a.c,", {}},
        {"missing.c:1:2", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve(c.token), c.expected) << c.token.toStdString();
}

TEST_F(ClickedPathTest, TextFilesByContentAndImagesByExtension)
{
    // The first NUL is byte 8192 and must be seen, the second is byte 8194 and must not. The part
    // looked at therefore ends at 8192 or 8193 bytes.
    std::string nulAt8191(8191, 'a');
    nulAt8191 += '\0';
    std::string nulAt8193(8193, 'a');
    nulAt8193 += '\0';
    quenmar::test::writeFile(project() / "early", nulAt8191);
    quenmar::test::writeFile(project() / "late", nulAt8193);
    quenmar::test::writeFile(project() / "empty", "");
    // Holds plain text, so that the extension alone can make it an image.
    quenmar::test::writeFile(project() / "picture.png", "plain text inside");
    quenmar::test::writeFile(project() / "drawing.svg", "<svg/>");
    EXPECT_FALSE(quenmar::isTextFile(q(project() / "early"), false));
    EXPECT_TRUE(quenmar::isTextFile(q(project() / "late"), false));
    EXPECT_TRUE(quenmar::isTextFile(q(project() / "empty"), false));
    EXPECT_FALSE(quenmar::isTextFile(q(project() / "picture.png"), false));
    EXPECT_FALSE(quenmar::isTextFile(q(project() / "drawing.svg"), false));
    EXPECT_TRUE(quenmar::isTextFile(q(project() / "src/a.c"), false));
    // A path with nothing behind it still counts as text.
    EXPECT_TRUE(quenmar::isTextFile(q(project() / "does-not-exist"), false));
    // Opening it would wait for a writer, on the main thread.
    ASSERT_EQ(::mkfifo((project() / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(quenmar::isTextFile(q(project() / "fifo"), false));
    // With the folder flag set, the answer is true for a folder.
    EXPECT_TRUE(quenmar::isTextFile(q(project()), true));
}

}  // namespace
