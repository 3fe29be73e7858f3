// The settings store writes a burst of changes once, off the caller's
// thread, and never over what the user or a tool of theirs wrote into the
// file meanwhile: in place, at the last moment, or as a copy that keeps
// the old size and modification time.
#include "model/SettingsDefaults.h"

#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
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
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return m_store.writes() >= 2; }));
    m_store.flush();
    EXPECT_EQ(onDisk().value("key.0").toString(), "neu");
    EXPECT_FALSE(onDisk().contains("key.1"));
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
