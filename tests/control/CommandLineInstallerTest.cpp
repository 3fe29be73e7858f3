// The ~/.local/bin/quenmar link, in a temporary home.
#include "control/CommandLineInstaller.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using quenmar::CommandLineInstaller;

namespace {

struct InstallCase {
    const char* name;
    // Gets the link path itself, not the home, so a case that needs parent folders makes them; the
    // first case makes none and install has to.
    std::function<void(const fs::path& link)> before;
    bool installed;
    const char* failure;  // "{link}" stands for the link path; nullptr: a system text
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name;
// otherwise it would dump the struct's raw bytes.
void PrintTo(const InstallCase& c, std::ostream* out)
{
    *out << c.name;
}

class Install : public ::testing::TestWithParam<InstallCase> {};

// The tests never create this file. They read the link itself and do not follow it, so the target
// need not exist.
const std::string executable = "/opt/quenmar/bin/quenmar";

TEST_P(Install, LeavesALinkToTheExecutableOrSaysWhyNot)
{
    quenmar::test::TempHome home;
    const fs::path link = CommandLineInstaller::linkPath(home.home());
    ASSERT_EQ(link, home.home() / ".local/bin/quenmar");
    GetParam().before(link);
    struct stat earlier {};
    // lstat looks at the link, not its target. With stat the dangling link would count as absent.
    const bool existed = ::lstat(link.c_str(), &earlier) == 0;

    const auto outcome = CommandLineInstaller::install(executable, home.home());
    EXPECT_EQ(outcome.installed, GetParam().installed);
    if (GetParam().installed) {
        EXPECT_EQ(outcome.title, "Kommandozeilen-Tool installiert");
        EXPECT_EQ(outcome.text, QString::fromStdString(link.string()) +
                                    " zeigt auf diese App. `quenmar help` listet die Befehle. In Sessions dieser App "
                                    "steht der Pfad zusätzlich in $QUENMAR.");
        EXPECT_EQ(fs::read_symlink(link).string(), executable);
        // The inode check below holds for failures only: a successful install may replace an older
        // link, which gives it another inode.
        return;
    }
    EXPECT_EQ(outcome.title, "Installation fehlgeschlagen");
    // Without a fixed text the message comes from the system and can vary with library and locale,
    // so it only has to be non-empty.
    if (GetParam().failure) {
        QString expected = QString::fromUtf8(GetParam().failure);
        expected.replace("{link}", QString::fromStdString(link.string()));
        EXPECT_EQ(outcome.text, expected);
    } else {
        EXPECT_FALSE(outcome.text.isEmpty());
    }
    // A failure leaves what was there.
    struct stat now {};
    // When bin is a plain file, lstat fails both before and after, so existed is false and has to
    // stay false.
    EXPECT_EQ(::lstat(link.c_str(), &now) == 0, existed);
    // An equal inode shows the entry was not deleted and made anew, which a check for mere
    // existence would miss.
    if (existed)
        EXPECT_EQ(now.st_ino, earlier.st_ino);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Install,
    ::testing::Values(
        InstallCase{"no_bin_folder", [](const fs::path&) {}, true, nullptr},
        InstallCase{"correct_link_kept",
                    [](const fs::path& link) {
                        fs::create_directories(link.parent_path());
                        fs::create_symlink(executable, link);
                    },
                    true, nullptr},
        InstallCase{"link_to_older_copy",
                    [](const fs::path& link) {
                        fs::create_directories(link.parent_path());
                        // The shared success branch compares the link's target with executable, so
                        // this case passes only if the link is pointed away from the older copy.
                        fs::create_symlink("/opt/quenmar-alt/bin/quenmar", link);
                    },
                    true, nullptr},
        InstallCase{"dangling_link",
                    [](const fs::path& link) {
                        fs::create_directories(link.parent_path());
                        // Nothing named "weg" is created. A check that follows links would find
                        // the path free, yet making a link there would fail because the name is
                        // taken.
                        fs::create_symlink(link.parent_path() / "weg", link);
                    },
                    true, nullptr},
        InstallCase{"plain_file_in_the_way",
                    [](const fs::path& link) { quenmar::test::writeFile(link, "#!/bin/sh\n"); }, false,
                    "{link} existiert schon und ist kein Symlink"},
        InstallCase{"folder_in_the_way", [](const fs::path& link) { fs::create_directories(link); }, false,
                    "{link} existiert schon und ist kein Symlink"},
        InstallCase{"bin_folder_not_creatable",
                    [](const fs::path& link) {
                        // Makes .local only, so that the next line can put a file where the bin
                        // folder belongs.
                        fs::create_directories(link.parent_path().parent_path());
                        quenmar::test::writeFile(link.parent_path(), "kein Ordner");
                    },
                    false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The table's correct_link_kept row compares only the target and would also pass if the link were
// recreated; the inodes compared here would differ.
TEST(Install, CorrectLinkIsLeftAsItIs)
{
    quenmar::test::TempHome home;
    const fs::path link = CommandLineInstaller::linkPath(home.home());
    fs::create_directories(link.parent_path());
    fs::create_symlink(executable, link);
    struct stat before {};
    ASSERT_EQ(::lstat(link.c_str(), &before), 0);
    ASSERT_TRUE(CommandLineInstaller::install(executable, home.home()).installed);
    struct stat after {};
    ASSERT_EQ(::lstat(link.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(Install, UnknownExecutableFails)
{
    quenmar::test::TempHome home;
    // Without a path the install has to stop before it touches the disk, hence the check that no
    // bin folder appeared.
    const auto outcome = CommandLineInstaller::install(std::nullopt, home.home());
    EXPECT_FALSE(outcome.installed);
    EXPECT_EQ(outcome.text, "Pfad der App unbekannt");
    EXPECT_FALSE(fs::exists(home.home() / ".local/bin"));
}

}  // namespace
