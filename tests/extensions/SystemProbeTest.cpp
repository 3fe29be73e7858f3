/*
 * Tests the system figures from raw counters to JSON. CPU ticks are read per core, two samples
 * become loads, and the loads become a result with an average. The readers take the root of the
 * proc tree as an argument, so most tests write their own small files, while the disk test asks a
 * real volume. Figures that cannot be read come back as an empty result.
 */
#include "SystemProbe.h"
#include "sysprobe.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quenmar;
using SystemProbe::Ticks;
namespace fs = std::filesystem;

namespace {

// Each sample is a pair of busy and total ticks for one core.
struct LoadCase {
    const char* name;
    std::vector<Ticks> previous;
    std::vector<Ticks> current;
    std::vector<double> loads;
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class CpuLoads : public ::testing::TestWithParam<LoadCase> {};

TEST_P(CpuLoads, MeasureEachCoreBetweenTwoSamples)
{
    EXPECT_EQ(SystemProbe::cpuLoads(GetParam().previous, GetParam().current), GetParam().loads);
}

// Load is the growth in busy ticks over the growth in total: (60 - 10) / (200 - 100) = 0.5.
// Counters that stand still or go back give 0, and 20 busy over 10 total would be 2 but is capped
// at 1. With lists of different length, only cores present in both get a load.
INSTANTIATE_TEST_SUITE_P(
    Table, CpuLoads,
    ::testing::Values(LoadCase{"half", {{10, 100}}, {{60, 200}}, {0.5}},
                      LoadCase{"unmoved", {{10, 100}}, {{10, 100}}, {0}},
                      LoadCase{"total going back", {{10, 100}}, {{20, 90}}, {0}},
                      LoadCase{"busy going back", {{10, 100}}, {{5, 200}}, {0}},
                      LoadCase{"capped at one", {{10, 100}}, {{30, 110}}, {1}},
                      LoadCase{"shorter list", {{0, 0}, {0, 0}}, {{1, 4}}, {0.25}}));

TEST(SystemProbe, CpuResultAveragesTheCores)
{
    EXPECT_EQ(SystemProbe::cpuResult({0.5, 1.0}), (nlohmann::json{{"cores", {0.5, 1.0}}, {"total", 0.75}}));
    // No cores must give a total of 0 rather than a division by zero. The empty array is spelled
    // out because empty braces would become null.
    EXPECT_EQ(SystemProbe::cpuResult({}), (nlohmann::json{{"cores", nlohmann::json::array()}, {"total", 0}}));
}

class ProcFixture : public ::testing::Test {
protected:
    std::string root() const { return (m_home.root() / "proc").string(); }
    void write(const std::string& name, const std::string& content)
    {
        quenmar::test::writeFile(m_home.root() / "proc" / name, content);
    }

private:
    quenmar::test::TempHome m_home;
};

TEST_F(ProcFixture, ReadsTheCoreLinesOfStatUpTo512)
{
    // This line sums up all cores and must be skipped; taken for a core it would put 54 busy ticks
    // first.
    std::string stat = "cpu  9 9 9 9 9 9 9 9 0 0\n";
    // Writes more cores than the limit of 512, so the rest must be cut off.
    for (int core = 0; core < 600; ++core)
        stat += "cpu" + std::to_string(core) + " 1 2 3 40 5 6 7 8 0 0\n";
    stat += "intr 1 2 3\n";
    write("stat", stat);
    const auto sample = SystemProbe::ticks(root());
    ASSERT_TRUE(sample);
    ASSERT_EQ(sample->size(), 512u);
    // busy = user + nice + system + irq + softirq + steal; total adds idle and iowait.
    EXPECT_EQ(sample->front(), (Ticks{1 + 2 + 3 + 6 + 7 + 8, 27 + 40 + 5}));
}

TEST_F(ProcFixture, UnreadableFiguresGiveNothing)
{
    // Nothing has been written yet, so the files do not exist.
    EXPECT_FALSE(SystemProbe::ticks(root()));
    EXPECT_FALSE(SystemProbe::memory(root()));
    uint64_t pairs[2];
    EXPECT_EQ(sysprobe_cpu_ticks(root().c_str(), pairs, 1), -1);
    // A total of 0 counts as unreadable, since no fraction can be formed from it.
    write("meminfo", "MemTotal: 0 kB\nMemAvailable: 0 kB\n");
    EXPECT_FALSE(SystemProbe::memory(root()));
}

TEST_F(ProcFixture, UsedMemoryNeverExceedsTheTotal)
{
    write("meminfo", "MemTotal:       1000 kB\nMemFree:         100 kB\nMemAvailable:    250 kB\n");
    // Values in kB are multiplied by 1024. The free figure comes from MemAvailable, 250 kB or
    // 256000 bytes, and not from MemFree.
    EXPECT_EQ(*SystemProbe::memory(root()),
              (nlohmann::json{{"total", 1024000.0}, {"used", 768000.0}, {"free", 256000.0}, {"fraction", 0.75}}));
    // More memory available than there is in total: free is held at the total, so used becomes 0
    // and not negative.
    write("meminfo", "MemTotal: 1000 kB\nMemAvailable: 4000 kB\n");
    const auto odd = *SystemProbe::memory(root());
    EXPECT_EQ(odd["used"], 0.0);
    EXPECT_EQ(odd["free"], 1024000.0);
}

TEST(SystemProbe, DiskReadsTheVolumeOfAPath)
{
    quenmar::test::TempHome home;
    fs::create_directories(home.home() / "x");
    const auto figures = SystemProbe::disk("~/x");
    ASSERT_TRUE(figures);
    EXPECT_GT((*figures)["total"].get<double>(), 0);
    EXPECT_LE((*figures)["free"].get<double>(), (*figures)["total"].get<double>());
    EXPECT_DOUBLE_EQ((*figures)["used"].get<double>() + (*figures)["free"].get<double>(),
                     (*figures)["total"].get<double>());
    EXPECT_TRUE((*figures)["name"].is_string());
    // A missing folder gives nothing, even though its home folder lies on a volume that could be
    // read.
    EXPECT_FALSE(SystemProbe::disk("~/missing/folder"));
}

}  // namespace
