#include "core/PrivateFolder.h"

#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using quenmar::closePrivateFolder;
using quenmar::createPrivateFolders;
using quenmar::test::writeFile;

namespace {

mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(PrivateFolder, NewFoldersAreTheOwnersAlone)
{
    quenmar::test::TempHome home;
    const fs::path folder = home.root() / "share" / "de.ostrel.quenmar" / "profiles" / "arbeit";
    ASSERT_FALSE(createPrivateFolders(folder));
    for (fs::path step = folder; step != home.root(); step = step.parent_path())
        EXPECT_EQ(modeOf(step), 0700u) << step;
    // A folder already there is left as it is.
    fs::create_directories(home.root() / "open");
    fs::permissions(home.root() / "open", fs::perms(0755));
    ASSERT_FALSE(createPrivateFolders(home.root() / "open"));
    EXPECT_EQ(modeOf(home.root() / "open"), 0755u);
    // A file in the way is an error, not a folder.
    writeFile(home.root() / "file", "x");
    EXPECT_TRUE(createPrivateFolders(home.root() / "file" / "below"));
}

TEST(PrivateFolder, AnOpenFolderIsClosedWithItsFiles)
{
    quenmar::test::TempHome home;
    const fs::path folder = home.root() / "data";
    writeFile(folder / "sessions.json", "[]");
    writeFile(folder / "tool", "#!/bin/sh\n");
    writeFile(home.root() / "elsewhere", "x");
    fs::create_directories(folder / "extensions");
    fs::create_symlink(home.root() / "elsewhere", folder / "link");
    fs::permissions(folder, fs::perms(0755));
    fs::permissions(folder / "sessions.json", fs::perms(0644));
    fs::permissions(folder / "tool", fs::perms(0755));
    fs::permissions(folder / "extensions", fs::perms(0755));
    fs::permissions(home.root() / "elsewhere", fs::perms(0644));

    EXPECT_TRUE(closePrivateFolder(folder));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "sessions.json"), 0600u);
    EXPECT_EQ(modeOf(folder / "tool"), 0700u);
    // What lies below the closed folder is out of reach already; what a
    // link points to is not ours to change.
    EXPECT_EQ(modeOf(folder / "extensions"), 0755u);
    EXPECT_EQ(modeOf(home.root() / "elsewhere"), 0644u);
    // Closed once, it stays quiet.
    EXPECT_FALSE(closePrivateFolder(folder));
    EXPECT_FALSE(closePrivateFolder(home.root() / "missing"));
}

}  // namespace
