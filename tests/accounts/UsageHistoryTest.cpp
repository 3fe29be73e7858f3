#include "AccountsFixture.h"

#include "accounts/UsageHistory.h"
#include "accounts/UsageLineReader.h"
#include "support/AwaitFuture.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/PeakMemory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using quenmar::UsageHistory;
using quenmar::UsageSample;
using quenmar::test::await;
using quenmar::test::readFile;
using quenmar::test::writeFile;

namespace {

class UsageHistoryTest : public quenmar::test::AccountsFixture {
protected:
    std::filesystem::path file = home.root() / "usage-history.jsonl";
    UsageHistory history{QString::fromStdString(file.string())};
};

TEST_F(UsageHistoryTest, LoadSkipsBadLinesAndKeepsTheOrder)
{
    writeFile(file,
              "{\"t\":1.5,\"account\":\"A\",\"session\":10}\n"
              "\n"
              "{broken\n"
              "{\"t\":2,\"account\":\"A\",\"session\":12.5}\n"
              "{\"t\":3,\"session\":1}\n"
              "{\"t\":\"4\",\"account\":\"A\"}\n"
              "[1,2]\n"
              "{\"t\":5,\"account\":\"current\",\"weekly\":null,\"fable\":3,\"other\":true}\n"
              "{\"t\":6,\"account\":\"B\",\"weekly\":40}");
    const QList<UsageSample> expected{{1.5, "A", 10, std::nullopt, std::nullopt},
                                      {5, "current", std::nullopt, std::nullopt, 3},
                                      {6, "B", std::nullopt, 40, std::nullopt}};
    EXPECT_EQ(await(history.load()), expected);
}

// A damaged history: a line of megabytes, and megabytes of empty lines. The
// over-long line is passed over, the good lines around it are read, and
// what the read holds stays far below the file's size; the file is kept.
TEST_F(UsageHistoryTest, ADamagedFileIsReadInBoundedPieces)
{
    {
        std::ofstream out(file, std::ios::binary);
        out << "{\"t\":1,\"account\":\"A\",\"session\":10}\n";
        const std::string filler(1 << 20, 'x');
        for (int i = 0; i < 8; ++i)
            out << filler;
        out << "\n{\"t\":2,\"account\":\"A\",\"session\":11}\n";
        const std::string feeds(1 << 20, '\n');
        for (int i = 0; i < 24; ++i)
            out << feeds;
        out << "{\"t\":3,\"account\":\"A\",\"session\":12}";
    }
    const auto size = std::filesystem::file_size(file);
    quenmar::test::LogCapture log;
    const quenmar::test::PeakMemory memory;
    const QList<UsageSample> samples = UsageHistory::readFile(QString::fromStdString(file.string()));
    const QList<UsageSample> expected{{1, "A", 10, std::nullopt, std::nullopt},
                                      {2, "A", 11, std::nullopt, std::nullopt},
                                      {3, "A", 12, std::nullopt, std::nullopt}};
    EXPECT_EQ(samples, expected);
    EXPECT_LT(memory.rise(), 8 << 20) << "peak rise in bytes";
    EXPECT_EQ(log.count(QStringLiteral("Nutzungsverlauf: Zeile über 65536 Bytes")), 1);
    EXPECT_EQ(std::filesystem::file_size(file), size);
}

TEST_F(UsageHistoryTest, AppendWritesOneCompactLinePerSample)
{
    history.append({1700000000.25, "A", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_FALSE(std::filesystem::exists(file)) << "no line without a percentage";

    const quenmar::CachedUsage stored{quenmar::Usage{std::nullopt, std::nullopt, 7, std::nullopt, std::nullopt},
                                      quenmar::epochs::atUnixSeconds(1700000000.25)};
    history.append(UsageSample::of("A", stored));
    EXPECT_EQ(readFile(file), "{\"account\":\"A\",\"fable\":7,\"t\":1700000000.25}\n");
    history.append({1700000001, "current", 1, 2, 3});
    EXPECT_EQ(readFile(file), "{\"account\":\"A\",\"fable\":7,\"t\":1700000000.25}\n"
                              "{\"account\":\"current\",\"fable\":3,\"session\":1,\"t\":1700000001,\"weekly\":2}\n");
}

TEST_F(UsageHistoryTest, AppendNeverReplacesTheFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file modes do not bind root";
    writeFile(file, "{\"t\":1,\"account\":\"A\",\"session\":1}\n");
    ::chmod(file.c_str(), 0400);
    history.append({2, "A", 2, std::nullopt, std::nullopt});
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(readFile(file), "{\"t\":1,\"account\":\"A\",\"session\":1}\n") << "the line is dropped";
}

// A FIFO in its place had every pool thread (and with an append the main
// thread) wait for a writer or reader that never came.
TEST_F(UsageHistoryTest, AFifoInItsPlaceIsNeitherWaitedOnNorFed)
{
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    history.append({1, "A", 1, std::nullopt, std::nullopt});
    EXPECT_TRUE(await(history.load()).isEmpty());
    EXPECT_TRUE(std::filesystem::is_fifo(file));
}

TEST_F(UsageHistoryTest, LoadIsReadOnceAndFollowsLaterAppends)
{
    history.append({1, "A", 1, std::nullopt, std::nullopt});
    const QList<UsageSample> first = await(history.load());
    ASSERT_EQ(first.size(), 1);

    history.append({2, "A", 2, std::nullopt, std::nullopt});
    std::filesystem::rename(file, home.root() / "moved.jsonl");  // a second read would find nothing
    const QList<UsageSample> second = await(history.load());
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[1].session, 2);
}

TEST_F(UsageHistoryTest, TwoLoadsStartedTogetherAgree)
{
    writeFile(file, "{\"t\":1,\"account\":\"A\",\"session\":1}\n");
    auto one = history.load();
    auto two = history.load();
    EXPECT_EQ(await(one), await(two));
    EXPECT_EQ(await(two).size(), 1);
}

// The history's lines are read without the JSON parser when they have the
// shape this program writes; every line must still come out as the parser
// reads it, including near misses of that shape.
TEST(UsageLineReaderTest, ReadsEveryLineAsTheParserDoes)
{
    const QList<UsageSample> written{{1700000000.25, "A", std::nullopt, std::nullopt, 7},
                                     {1700000001, "current", 1, 2, 3},
                                     {-1.5e-7, "", 0, std::nullopt, 100},
                                     {1.7e300, "id with / and spaces", 9'007'199'254'740'993, -4, std::nullopt}};
    QList<QByteArray> lines;
    for (const UsageSample& sample : written)
        lines.append(sample.toJsonLine());
    lines += {
        R"({"account":"A","t":1.5})",
        R"({"account":"A","session":12.5,"t":2})",
        R"({"account":"A","session":1e2,"t":2})",
        R"({"account":"A","session":01,"t":2})",
        R"({"account":"A","session":-0,"t":-0})",
        R"({"account":"A","session":99999999999999999999,"t":2})",
        R"({"account":"A","t":1e400})",
        R"({"account":"A","t":.5})",
        R"({"account":"A","t":5.})",
        R"({"account":"A","t":"4"})",
        R"({"account":"A","session":null,"t":3})",
        R"({"account":"A","t":3,"session":1})",
        R"({"account":"A","fable":1,"fable":2,"t":3})",
        R"({"account":"A","t":3,"weekly":4,"other":true})",
        R"({"account":"A","t":3} )",
        R"({"account":"A","t":3}x)",
        R"({"account":"A","t":3)",
        R"({"account":"A\"B","t":3})",
        R"({"account":"A\u00e9","t":3})",
        "{\"account\":\"Gr\xc3\xbc\xc3\x9f\",\"t\":3}",
        "{\"account\":\"bad \xff\",\"t\":3}",
        "{\"account\":\"tab\there\",\"t\":3}",
        R"({"account":7,"t":3})",
        R"({"t":3})",
        R"({ "account" : "A", "t" : 3 })",
    };
    quenmar::UsageLineReader reader;
    for (const QByteArray& line : lines) {
        const auto parsed = UsageSample::fromJson(line);
        const std::optional<UsageSample> expected = parsed ? std::optional(*parsed) : std::nullopt;
        EXPECT_EQ(reader.read(line), expected) << line.toStdString();
    }
    for (const UsageSample& sample : written)
        EXPECT_EQ(reader.read(sample.toJsonLine()), sample) << sample.toJsonLine().toStdString();
}

}  // namespace
