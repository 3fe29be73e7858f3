/*
 * Checks that replacing a file either succeeds completely or leaves the old content in place. The
 * first test covers the plain replacement and the mode of the result. The second runs once for
 * each DiskCase on a small mounted disk: it writes a file, makes the disk full or read-only,
 * expects the next write to fail with the matching errno, then lifts the obstacle and writes
 * again. Listing the folder shows whether a temporary file was left over.
 */
#include "core/AtomicFile.h"

#include "support/Fixtures.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quenmar::test::readFile;
using quenmar::test::SmallDisk;
using quenmar::test::writeFile;
using quenmar::writeFileAtomically;

namespace {

// The mask drops the file type bits and keeps the permissions. A missing file gives 0, since the
// struct starts zeroed.
mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, ReplacesTheFileForItsOwnerOnly)
{
    quenmar::test::TempHome home;
    const fs::path folder = home.root() / "files";
    const fs::path file = folder / "list.json";
    writeFile(file, "old");
    ::chmod(file.c_str(), 0644);
    ASSERT_TRUE(writeFileAtomically(file, "new"));
    EXPECT_EQ(readFile(file), "new");
    // The old file was 0644, so the mode comes from the call's default and is not carried over
    // from the file being replaced.
    EXPECT_EQ(modeOf(file), 0600u);
    // A caller may keep a file readable for others, as a program's own file.
    ASSERT_TRUE(writeFileAtomically(folder / "extension.ts", "code", 0644));
    EXPECT_EQ(modeOf(folder / "extension.ts"), 0644u);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"extension.ts", "list.json"}));
}

// A full disk and a read-only one: the write fails with the reason, the old
// file stays whole and no temporary file is left behind.
struct DiskCase {
    const char* name;
    bool readOnly;
    int error;
};

class AtomicFileOnSmallDisk : public ::testing::TestWithParam<DiskCase> {};

TEST_P(AtomicFileOnSmallDisk, KeepsTheOldFileWhole)
{
    quenmar::test::TempHome home;
    std::string whyNot;
    const auto disk = SmallDisk::mount(home.root() / "disk", whyNot);
    // Where no disk can be mounted, the case is skipped with the reason instead of failing.
    if (!disk)
        GTEST_SKIP() << whyNot;
    const fs::path file = disk->folder() / "sessions.json";
    const std::string old(3000, 'a');
    ASSERT_TRUE(writeFileAtomically(file, old));
    if (GetParam().readOnly)
        disk->setReadOnly(true);
    else
        disk->fill();

    const auto written = writeFileAtomically(file, std::string(5000, 'b'));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().value(), GetParam().error) << written.error().message();
    EXPECT_EQ(readFile(file), old);
    const std::vector<std::string> left = namesIn(disk->folder());
    // Everything except the .filler file is counted, and the one name left must be sessions.json.
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n != ".filler"; }), 1);

    if (GetParam().readOnly)
        disk->setReadOnly(false);
    else
        disk->makeRoom();
    // A failed attempt must leave nothing behind that blocks the next one.
    ASSERT_TRUE(writeFileAtomically(file, "c"));
    EXPECT_EQ(readFile(file), "c");
}

INSTANTIATE_TEST_SUITE_P(AtomicFile, AtomicFileOnSmallDisk,
                         ::testing::Values(DiskCase{"full", false, ENOSPC}, DiskCase{"readOnly", true, EROFS}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
