// The settings store writes a burst of changes once, off the caller's
// thread, and never over what the user or a tool of theirs wrote into the
// file meanwhile: in place, at the last moment, or as a copy that keeps
// the old size and modification time.
#include "model/SettingsDefaults.h"

#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <chrono>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::SettingsDefaults;
using quenmar::test::readFile;
using quenmar::test::writeFile;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    fs::path path() const { return m_home.configHome() / "test.json"; }
    QJsonObject onDisk() const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(readFile(path()))).object();
    }
    QStringList setAside() const
    {
        return QDir(QString::fromStdString(m_home.configHome().string())).entryList({"test.corrupt-*.json"}, QDir::Files);
    }
    // What a user's tool writes: the keys eigen.0 … eigen.<last>.
    static std::string edit(int last)
    {
        std::string text = "{";
        for (int i = 0; i <= last; ++i)
            text += (i > 0 ? ", \"eigen." : "\"eigen.") + std::to_string(i) + "\": " + std::to_string(i);
        return text + "}";
    }

    quenmar::test::TempHome m_home;
    SettingsDefaults m_store{QString::fromStdString(path().string())};
};

TEST_F(SettingsStoreTest, ABurstOfChangesIsOneWriteAfterTheCallsReturned)
{
    m_store.setGatheringPause(1h);
    for (int i = 0; i < 20; ++i)
        m_store.setValue(QStringLiteral("key.%1").arg(i), i);
    EXPECT_EQ(m_store.value("key.19"), QVariant(19)) << "in memory at once";
    EXPECT_FALSE(fs::exists(path())) << "nothing written by the calls themselves";
    m_store.flush();
    EXPECT_EQ(m_store.writes(), 1u);
    EXPECT_EQ(onDisk().size(), 20);

    // With the usual pause the burst goes out by itself.
    m_store.setGatheringPause(SettingsDefaults::gatheringPause);
    m_store.setValue("key.0", "neu");
    m_store.remove("key.1");
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return m_store.writes() >= 2; }, 10s));
    m_store.flush();
    EXPECT_EQ(onDisk().value("key.0").toString(), "neu");
    EXPECT_FALSE(onDisk().contains("key.1"));
}

// A divider dragged for two seconds changed its keys 60 times and wrote the
// file 35 times, each with two syncs: the pause counted from the first
// change of a burst. Now the whole drag is one write, two when the longest
// gathering ends during it; a stream that never pauses is still written.
TEST_F(SettingsStoreTest, ADraggedDividerIsOneWriteAndAnEndlessStreamStillGoesOut)
{
    m_store.setValue("QuenmarSplit", 200);
    m_store.flush();
    const quint64 before = m_store.writes();
    const auto began = std::chrono::steady_clock::now();
    for (int move = 0; std::chrono::steady_clock::now() < began + 2s; ++move) {
        m_store.setValue("QuenmarSplit", 201 + move);
        m_store.setValue("sidebar.width", 180 + move);
        std::this_thread::sleep_until(began + move * 33ms);
    }
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return m_store.unsavedKeys().isEmpty(); }, 10s));
    const quint64 drag = m_store.writes() - before;
    std::cout << "a two-second drag: " << drag << " writes\n";
    EXPECT_GE(drag, 1u);
    EXPECT_LE(drag, 2u);

    // Changes every fifth of the pause never pause, and are written anyway.
    const auto pause = 50ms;
    m_store.setGatheringPause(pause);
    const quint64 streamed = m_store.writes();
    for (int move = 0; move < 12 * SettingsDefaults::longestGathering * 5; ++move) {
        m_store.setValue("QuenmarSplit", 1000 + move);
        std::this_thread::sleep_for(pause / 5);
    }
    EXPECT_GE(m_store.writes() - streamed, 2u) << "written while the stream went on";
}

// A theme change wrote the file a second time only to put the dock layout,
// the split and the tree's width back as they were.
TEST_F(SettingsStoreTest, SettingAKeyToTheValueItHasWritesNothing)
{
    m_store.setValue("sidebar.width", 240);
    m_store.setValue("QuenmarLeftDock", QByteArray::fromHex("0001646f636b"));
    m_store.setValue("sidebar.flatOrder", QStringList{"a", "b"});
    m_store.setValue("checkForUpdates", false);
    m_store.flush();
    // Read back from the file, a number is a double and a list a list of variants.
    SettingsDefaults reopened(QString::fromStdString(path().string()));
    const quint64 before = reopened.writes();
    reopened.setValue("sidebar.width", 240);
    reopened.setValue("QuenmarLeftDock", QByteArray::fromHex("0001646f636b"));
    reopened.setValue("sidebar.flatOrder", QStringList{"a", "b"});
    reopened.setValue("checkForUpdates", false);
    reopened.remove("never.stored");
    EXPECT_TRUE(reopened.unsavedKeys().isEmpty()) << reopened.unsavedKeys().join(", ").toStdString();
    reopened.flush();
    EXPECT_EQ(reopened.writes(), before);
    // A Boolean in place of the number it equals is a change of kind.
    reopened.setValue("sidebar.width", true);
    reopened.flush();
    EXPECT_EQ(reopened.writes(), before + 1);
    EXPECT_TRUE(onDisk().value("sidebar.width").isBool());
}

// A write that failed counted as done: the change waited for another one to
// carry it, and was lost at quit when none came. Now it stays due with its
// reason, and goes out once the folder takes it again, at the latest at
// the flush of the quit.
TEST(SettingsStoreOnADisk, AChangeMadeWhileWritesFailReachesTheFileOnceTheyCan)
{
    quenmar::test::TempHome home;
    std::string whyNot;
    const auto disk = quenmar::test::SmallDisk::mount(home.root() / "disk", whyNot);
    if (!disk)
        GTEST_SKIP() << whyNot;
    const fs::path file = disk->folder() / "einstellungen.json";
    SettingsDefaults store(QString::fromStdString(file.string()));
    std::atomic<int> told = 0;
    store.setOnSaveErrorChanged([&] { ++told; });
    store.setValue("colorTheme", "mocha");
    store.flush();
    disk->setReadOnly(true);

    store.setValue("colorTheme", "latte");
    store.flush();
    ASSERT_TRUE(store.saveError());
    EXPECT_EQ(store.saveError()->message().toStdString(),
              "Speichern von einstellungen.json fehlgeschlagen: Datenträger ist schreibgeschützt");
    EXPECT_EQ(told, 1);
    EXPECT_EQ(store.unsavedKeys(), QStringList{"colorTheme"});
    // A retry while the folder still refuses changes nothing.
    store.retrySave();
    store.flush();
    EXPECT_TRUE(store.saveError());

    disk->setReadOnly(false);
    store.flush();
    EXPECT_NE(readFile(file).find("latte"), std::string::npos) << readFile(file);
    EXPECT_FALSE(store.saveError());
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(store.unsavedKeys().isEmpty());

    // A full disk: the retry the application makes from time to time
    // writes it too, without a flush.
    disk->fill();
    store.setValue("uiScale", 1.5);
    store.flush();
    ASSERT_TRUE(store.saveError());
    EXPECT_NE(store.saveError()->message().toStdString().find("kein Platz mehr"), std::string::npos);
    disk->makeRoom();
    store.retrySave();
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return readFile(file).find("1.5") != std::string::npos; }, 10s));
}

// A hand edit merged into the file by a write is what the application reads
// afterwards, also when it landed in the file while the write was under way.
TEST_F(SettingsStoreTest, AnEditMergedByAWriteIsWhatTheStoreReads)
{
    m_store.setValue("terminal.scrollback", 10000);
    m_store.flush();
    std::string text = readFile(path());
    text.replace(text.find("10000"), 5, "12345");
    writeFile(path(), text);
    m_store.setValue("uiScale", 1.25);
    m_store.flush();
    EXPECT_EQ(onDisk().value("terminal.scrollback").toInt(), 12345);
    EXPECT_EQ(m_store.value("terminal.scrollback").toInt(), 12345);

    // Written into the file the next write takes away from the path.
    const int tool = ::open(path().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(tool, 0);
    m_store.setValue("uiScale", 1.5);
    m_store.flush();
    text = readFile(path());
    text.replace(text.find("12345"), 5, "23456");
    ASSERT_EQ(::ftruncate(tool, 0), 0);
    ASSERT_EQ(::write(tool, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(tool);
    m_store.flush();
    EXPECT_EQ(onDisk().value("terminal.scrollback").toInt(), 23456);
    EXPECT_EQ(m_store.value("terminal.scrollback").toInt(), 23456);
}

// A copy that keeps the size and puts the old modification time back (cp -p,
// some sync tools) still counts as the user's edit.
TEST_F(SettingsStoreTest, AnEditThatRestoresSizeAndModificationTimeIsTaken)
{
    m_store.setValue("colorTheme", "mocha");
    m_store.flush();
    struct stat before {};
    ASSERT_EQ(::stat(path().c_str(), &before), 0);
    std::string text = readFile(path());
    text.replace(text.find("mocha"), 5, "latte");
    writeFile(path(), text);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path().c_str(), times, 0), 0);

    m_store.setValue("uiScale", 1.5);
    m_store.flush();
    EXPECT_EQ(onDisk().value("colorTheme").toString(), "latte");
    EXPECT_EQ(onDisk().value("uiScale").toDouble(), 1.5);
    EXPECT_EQ(m_store.value("colorTheme"), QVariant("latte"));
}

// A tool opened the file before the store's write took it away from the
// path, and writes into it afterwards: the edit is taken (or, damaged, kept
// aside with its exact bytes), never lost with the old file.
TEST_F(SettingsStoreTest, AnEditIntoTheFileAWriteTookAwayIsTakenOrKeptAside)
{
    QStringList notices;
    m_store.setOnNotice([&](const QString& notice) { notices.append(notice); });
    m_store.setValue("app", 1);
    m_store.flush();
    const struct {
        const char* name;
        std::string text;
        bool damaged;
    } cases[] = {
        {"an intact edit", R"({"app": 1, "eigen": "ja"})", false},
        {"a damaged edit", R"({"app": 1, "eigen": "ja)", true},
    };
    int value = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int tool = ::open(path().c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(tool, 0);
        m_store.setValue("app", ++value);
        m_store.flush();
        ASSERT_EQ(::ftruncate(tool, 0), 0);
        ASSERT_EQ(::write(tool, c.text.data(), c.text.size()), static_cast<ssize_t>(c.text.size()));
        ::close(tool);
        // Changed here meanwhile: this key stays the store's.
        m_store.setValue("app", ++value);
        m_store.flush();

        EXPECT_EQ(onDisk().value("app").toInt(), value);
        if (c.damaged) {
            ASSERT_EQ(setAside().size(), 1);
            EXPECT_EQ(readFile(m_home.configHome() / setAside().front().toStdString()), c.text);
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices.front().contains(setAside().front())) << notices.front().toStdString();
        } else {
            EXPECT_EQ(onDisk().value("eigen").toString(), "ja");
            EXPECT_TRUE(setAside().isEmpty());
        }
    }
}

// The user's tool rewrites the file in place (open with truncation, then
// write) again and again while the application changes its keys: when both
// stop, the file holds the tool's last edit and every key's last value.
TEST_F(SettingsStoreTest, EditsInPlaceBesideABurstOfChangesLoseNothing)
{
    m_store.setGatheringPause(1ms);
    m_store.setValue("app.0", 0);
    m_store.flush();
    constexpr int edits = 200;
    std::atomic<bool> editing = true;
    std::thread tool([&] {
        for (int i = 0; i < edits; ++i) {
            writeFile(path(), edit(i));
            std::this_thread::sleep_for(4ms);
        }
        editing = false;
    });
    int changes = 0;
    while (editing) {
        m_store.setValue(QStringLiteral("app.%1").arg(changes % 5), ++changes);
        // An application's pace, not a loop that holds the store's lock.
        std::this_thread::sleep_for(100us);
    }
    tool.join();
    for (int key = 0; key < 5; ++key)
        m_store.setValue(QStringLiteral("app.%1").arg(key), ++changes);
    m_store.flush();

    const QJsonObject written = onDisk();
    for (int i = 0; i < edits; ++i)
        EXPECT_EQ(written.value(QStringLiteral("eigen.%1").arg(i)).toInt(-1), i) << "eigen." << i;
    for (int key = 0; key < 5; ++key)
        EXPECT_EQ(written.value(QStringLiteral("app.%1").arg(key)).toInt(), changes - 4 + key) << "app." << key;
    EXPECT_TRUE(setAside().isEmpty());
    EXPECT_GT(m_store.writes(), 2u) << "the writes ran beside the edits";
    std::cout << changes << " changes in " << m_store.writes() << " writes beside " << edits << " edits\n";
}

}  // namespace
