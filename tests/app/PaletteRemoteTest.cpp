// The palette's remote hosts through the application: the hosts it offers,
// and the tmux sessions of a real sshd on 127.0.0.1 as "@host:" lists them.
#include "app/AppDelegate.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"

#include "EventWait.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/RemoteHost.h"
#include "support/TempHome.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace quenmar;
using namespace quenmar::test;

namespace {

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

class PaletteRemote : public ::testing::Test {
protected:
    PaletteRemote() { fs::create_directories(home.dataFolder()); }

    AppDelegate& delegate()
    {
        if (!m_delegate) {
            m_delegate = std::make_unique<AppDelegate>();
            m_delegate->restoreWindows();
        }
        return *m_delegate;
    }
    PaletteWindow& palette() { return delegate().palette(); }
    QStringList labels() { return labelsOf(palette().items()); }
    static QStringList labelsOf(const QList<PaletteItem>& items)
    {
        QStringList labels;
        for (const PaletteItem& item : items)
            labels.append(item.label);
        return labels;
    }
    void type(const QString& text)
    {
        palette().field()->setText(text);
        palette().refresh();
    }

    TempHome home;
    SettingsDefaults settings{q(home.configHome() / "palette-remote-test.json")};
    SettingsDefaults::Redirect redirect{settings};

private:
    std::unique_ptr<AppDelegate> m_delegate;
};

TEST_F(PaletteRemote, RecentHostsComeFirstThenTheConfiguredOnesWithoutRepeats)
{
    writeFile(home.home() / ".ssh/config", "Host build-box web-*\nInclude config.d/*\nHost pi\n");
    writeFile(home.home() / ".ssh/config.d/10-lab", "Host lab pi build-box\n");
    Settings::setRemoteRecent({"pi", "old-box"});

    delegate().showPalette("@");

    // The files are read on the pool; the palette shows that it waits.
    EXPECT_EQ(labels(), QStringList{"lädt …"});
    ASSERT_TRUE(waitWithEvents([&] { return labels() != QStringList{"lädt …"}; }, std::chrono::seconds(10)));
    EXPECT_EQ(labels(), (QStringList{"pi", "old-box", "build-box", "lab"}));
}

// A FIFO among the included files once froze the window as "@" was typed.
TEST_F(PaletteRemote, AFifoAmongTheIncludedFilesIsLeftOut)
{
    writeFile(home.home() / ".ssh/config", "Host vorher\nInclude config.d/*\nHost nachher\n");
    fs::create_directories(home.home() / ".ssh/config.d");
    ASSERT_EQ(::mkfifo((home.home() / ".ssh/config.d/10-fifo").c_str(), 0600), 0);
    writeFile(home.home() / ".ssh/config.d/20-lab", "Host lab\n");

    delegate().showPalette("@");

    ASSERT_TRUE(waitWithEvents([&] { return labels() != QStringList{"lädt …"}; }, std::chrono::seconds(10)));
    EXPECT_EQ(labels(), (QStringList{"vorher", "lab", "nachher"}));
}

class PaletteOnHost : public PaletteRemote {
protected:
    void SetUp() override
    {
        ASSERT_EQ(host.problem(), "");
        delegate().paletteCommands().sshProgram = q(host.ssh());
    }

    RemoteHost host{home.root() / "ssh"};
};

TEST_F(PaletteOnHost, TheHostsSessionsReplaceTheLoadingLineAndAreAskedOnce)
{
    for (const char* name : {"alpha", "beta"})
        ASSERT_EQ(host.tmux({"new-session", "-d", "-s", name, "sleep 60"}).exitStatus, 0);

    delegate().showPalette("@remote-test:");
    EXPECT_EQ(labels(), QStringList{"lädt …"});
    EXPECT_EQ(palette().items().first().sub, "tmux ls auf remote-test");
    ASSERT_TRUE(waitWithEvents([&] { return labels() != QStringList{"lädt …"}; }, std::chrono::seconds(60)));
    EXPECT_EQ(labels(), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(palette().items().first().sub, "tmux-Session auf remote-test");

    // Typing on filters what came; ssh does not run again.
    type("@remote-test:al");
    EXPECT_EQ(labels(), (QStringList{"Neu: al", "alpha"}));
    type("@remote-test: ");
    EXPECT_EQ(labels(), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(host.sshRuns(), 1);
}

TEST_F(PaletteOnHost, AHostThatDoesNotAnswerIsUnreachable)
{
    host.stop();
    delegate().showPalette("@remote-test:");
    ASSERT_TRUE(waitWithEvents([&] { return labels() != QStringList{"lädt …"}; }, std::chrono::seconds(60)));
    EXPECT_EQ(labels(), QStringList{"remote-test nicht erreichbar"});
    EXPECT_EQ(palette().items().first().sub, "„Neu: …“ versucht es trotzdem");
}

}  // namespace
