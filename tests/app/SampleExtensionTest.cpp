// The sample extension in the application with shell sessions in the
// registry: what its panel, status entry and footer show, its button
// running git and renaming a session through the control commands, a
// session's end, a reload after an edit, and no host left after quitting.
#include "app/AppDelegate.h"
#include "app/LiveExtensionServices.h"
#include "extensions/ExtensionManager.h"
#include "model/SettingsDefaults.h"
#include "sessions/SessionRegistry.h"
#include "statusbar/StatusBarView.h"
#include "ui/ExtensionPanelBase.h"
#include "ui/FooterBarBase.h"
#include "ui/MainWindowController.h"

#include "ExtensionDelegate.h"
#include "SessionsFile.h"
#include "support/EventLoopWait.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>

namespace fs = std::filesystem;
using namespace quenmar;
using namespace std::chrono_literals;

namespace {

// The texts of a panel's nodes and the ids of its items' actions, depth first.
void collectTexts(const QList<PanelNode>& nodes, QStringList& texts)
{
    for (const PanelNode& node : nodes) {
        if (const auto* section = std::get_if<PanelNode::Section>(&node.value))
            collectTexts(section->children, texts);
        else if (const auto* item = std::get_if<PanelNode::Item>(&node.value)) {
            texts << item->text;
            for (const PanelAction& action : item->actions)
                texts << action.id;
        }
        else if (const auto* text = std::get_if<PanelNode::Text>(&node.value))
            texts << text->text;
    }
}

class SampleExtension : public test::ExtensionDelegate {
protected:
    SampleExtension()
    {
        fs::create_directories(home.dataFolder());
        fs::copy(fs::path(QUENMAR_FIXTURE_DIR) / "extensions" / "sample", catalog / "sample",
                 fs::copy_options::recursive);
        settings.setValue("extensions.enabled", QStringList{"sample"});
        settings.setValue("extensions.sample.interval", 7);
        test::writeSessions(home, {"shell-1", "shell-2"});
        makeDelegate();
    }

    void start()
    {
        delegate->startServicesWith(ClaudeCLI(QStringLiteral("/bin/false"),
                                              {{QStringLiteral("SHELL"), QStringLiteral("/bin/sh")},
                                               {QStringLiteral("PATH"), qEnvironmentVariable("PATH")},
                                               {QStringLiteral("HOME"), q(home.home())}}));
        ASSERT_TRUE(test::waitFor([&] { return delegate->isReady(); }, 30s));
    }

    QStringList panelTexts() const
    {
        QStringList texts;
        if (!window->extensionPanel()->panels.isEmpty())
            collectTexts(window->extensionPanel()->panels.first().tree.nodes, texts);
        return texts;
    }

    bool panelShows(const QString& text) { return test::waitFor([&] { return panelTexts().contains(text); }, 30s); }
};

TEST_F(SampleExtension, ShowsSessionsSettingsAndRenamesThroughItsButton)
{
    // The sessions' folder is a repository on the branch "feature".
    for (const QStringList& git : {QStringList{"init", "-q", "-b", "feature"},
                                   QStringList{"-c", "user.email=t@example.org", "-c", "user.name=T", "commit", "-q",
                                               "--allow-empty", "-m", "x"}}) {
        QProcess process;
        process.setWorkingDirectory(q(home.home()));
        process.start("git", git);
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    start();
    ASSERT_TRUE(panelShows("check:shell-1")) << panelTexts().join(u',').toStdString();
    EXPECT_TRUE(panelTexts().contains("check:shell-2"));
    // The number setting and, with no keyring on the bus, an unset secret.
    EXPECT_TRUE(panelTexts().contains("Intervall: 7 s"));
    EXPECT_TRUE(panelTexts().contains("Schlüssel: nicht gesetzt"));
    ASSERT_TRUE(test::waitFor([&] { return window->footer()->entries.size() == 2; }, 30s));
    EXPECT_EQ(window->footer()->entries.first().item.text, "7 s");
    EXPECT_EQ(window->footer()->entries.first().item.bars.size(), 5);
    EXPECT_EQ(window->footer()->entries.first().item.gauge, 0.6);
    EXPECT_EQ(window->footer()->entries.last().item.text, "fehlt");
    ASSERT_TRUE(test::waitFor([&] {
        const auto& items = AppDelegate::barOf(*window)->extensionItems;
        return items.size() == 1 && items.first().text == "Beispiel: 2 Sessions" && items.first().action == "status";
    }, 30s));

    // The button checks the first session's branch with git and renames it.
    window->extensionPanel()->onAction("sample", "check");
    EXPECT_TRUE(test::waitFor([&] {
        for (const Session& session : delegate->sessionRegistry()->sessions())
            if (session.id == "shell-1")
                return session.customName == "Zweig feature";
        return false;
    }, 30s));
    EXPECT_TRUE(panelShows("umbenannt: Zweig feature")) << panelTexts().join(u',').toStdString();

    // Editing init.lua reloads it.
    const fs::path init = catalog / "sample" / "init.lua";
    QFile file(q(init));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("quenmar.status({ text = 'neu geladen' })\n");
    file.close();
    EXPECT_TRUE(test::waitFor([&] {
        const auto& items = AppDelegate::barOf(*window)->extensionItems;
        return items.size() == 1 && items.first().text == "neu geladen";
    }, 30s));

    // Quitting leaves no host.
    const auto process = services->manager()->process("sample");
    ASSERT_TRUE(process);
    const int pid = process->pid();
    delegate->stopServices();
    EXPECT_TRUE(test::waitFor([&] { return ::kill(pid, 0) != 0; }, 30s));
}

}  // namespace
