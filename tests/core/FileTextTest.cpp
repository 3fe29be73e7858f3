#include "core/FileText.h"
#include "core/GitBranch.h"
#include "core/QuitMarker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("quenmar-filetext-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    fs::path m_folder;
};

TEST_F(FileTextTest, ReadsWholeFilesAndNothingElse)
{
    const std::string big(100000, 'x');
    std::ofstream(m_folder / "big", std::ios::binary) << big;
    fs::create_directory(m_folder / "folder");
    EXPECT_EQ(quenmar::readFileText(m_folder / "big"), big);
    EXPECT_EQ(quenmar::readFileText(m_folder / "missing"), std::nullopt);
    EXPECT_EQ(quenmar::readFileText(m_folder / "folder"), std::nullopt);
    EXPECT_NE(quenmar::readFileText("/proc/self/cmdline").value_or(""), "");
}

// A folder where a small state file belongs used to end the process with an
// exception from deep inside the stream.
TEST_F(FileTextTest, AFolderInPlaceOfAFileReadsAsAbsent)
{
    fs::create_directory(m_folder / quenmar::QuitMarker::fileName);
    EXPECT_FALSE(quenmar::quitMarkerIsRecent(m_folder, std::chrono::system_clock::now()));

    fs::create_directories(m_folder / "repo" / ".git" / "HEAD");
    EXPECT_EQ(quenmar::gitBranch((m_folder / "repo").string()), std::nullopt);
}

// What another program or a hostile link can leave where a status file or
// a branch's HEAD belongs: none of it may hang the reader (a FIFO without a
// writer, a hook waiting on it) or fill its memory.
TEST_F(FileTextTest, RefusesWhatIsNoRegularFileOrTooLargeWithoutWaiting)
{
    ::mkfifo((m_folder / "fifo").c_str(), 0600);
    fs::create_symlink("/dev/zero", m_folder / "zero");
    std::ofstream(m_folder / "small") << "12345";
    std::ofstream(m_folder / "huge").put('{');
    fs::resize_file(m_folder / "huge", quenmar::fileTextLimit + 1);
    const struct {
        const char* name;
        quenmar::FileRefusal refusal;
    } cases[] = {
        {"fifo", quenmar::FileRefusal::notRegular},
        {"zero", quenmar::FileRefusal::notRegular},
        {"huge", quenmar::FileRefusal::tooLarge},
        {"missing", quenmar::FileRefusal::missing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quenmar::readRegularFile(m_folder / c.name, 1 << 20), std::unexpected(c.refusal)) << c.name;
        EXPECT_EQ(quenmar::readFileText(m_folder / c.name), std::nullopt) << c.name;
    }
    EXPECT_EQ(quenmar::readRegularFile(m_folder / "small", 4), std::unexpected(quenmar::FileRefusal::tooLarge));
    EXPECT_EQ(quenmar::readRegularFile(m_folder / "small", 5), "12345");

    fs::create_directories(m_folder / "repo" / ".git");
    ::mkfifo((m_folder / "repo" / ".git" / "HEAD").c_str(), 0600);
    EXPECT_EQ(quenmar::gitBranch((m_folder / "repo").string()), std::nullopt);
}

}  // namespace
