/*
 * Builds a started ExtensionManager on the first call of manager() and an ExtensionsModel on the
 * first call of model(), which fetches the manager itself. A test therefore writes extension
 * folders and settings first and then touches either one. Searches and installations stay open
 * until the test finishes the promise kept for that call with answer(), in whatever order it
 * likes. Temporary home, settings store and clock are shared by the manager, the model and the
 * test.
 */
#pragma once

#include "extensions/ExtensionManager.h"
#include "extensionviews/ExtensionsModel.h"
#include "model/SettingsDefaults.h"
#include "support/EventLoopWait.h"
#include "support/Fixtures.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace quenmar::test {

// The real extension manager over a temporary extensions folder, started
// lazily with the test's clock, and the overlay's model over it. The
// catalogue calls answer from promises the test keeps, the beep and the
// file manager are counted.
class ExtensionsFixture : public ::testing::Test {
protected:
    ExtensionManager& manager()
    {
        if (!m_manager) {
            ExtensionManager::Setup s;
            s.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", QString::fromStdString(home.home().string())}};
            s.catalogDir = QString::fromStdString(catalog.string());
            s.executable = QString::fromStdString((binaryFolder() / "quenmar").string());
            s.dataFolder = QString::fromStdString(home.dataFolder().string());
            s.settings = ExtensionSettings(QStringLiteral("default"));
            s.clock = &clock;
            // Control calls get a finished answer at once, so nothing in a test waits for one.
            s.control = [](const QStringList&) {
                return QtFuture::makeReadyFuture(ExtensionManager::ControlReply{0, {}, {}});
            };
            m_manager = std::make_unique<ExtensionManager>(s);
            // Set before start(), so changes reported while starting are counted too. The model
            // later adds its own reaction behind this callback.
            m_manager->onChange = [this] { ++appChanges; };
            m_manager->start();
        }
        return *m_manager;
    }

    ExtensionsModel& model()
    {
        if (!m_model) {
            ExtensionsModel::Effects effects;
            effects.search = [this](const QString& query) {
                searches.append(query);
                // Call n is found at searches[n] and searchAnswers[n]. The promise is started but
                // left unfinished, so the model sees a search in progress.
                searchAnswers.push_back(std::make_shared<QPromise<SearchOutcome>>());
                searchAnswers.back()->start();
                return searchAnswers.back()->future();
            };
            effects.install = [this](const RemoteExtension& remote, const QString&, const GitHubExtensions::Origins&) {
                installs.append(remote.id());
                installAnswers.push_back(std::make_shared<QPromise<InstallOutcome>>());
                installAnswers.back()->start();
                return installAnswers.back()->future();
            };
            effects.beep = [this] { ++beeps; };
            effects.showFolder = [this](const QString& folder) { shownFolders.append(folder); };
            m_model = std::make_unique<ExtensionsModel>(manager(), clock, effects);
        }
        return *m_model;
    }

    void writeExtension(const std::string& name, const std::string& lua = "quenmar.log('up')\n",
                        const std::string& settings = "[]", const std::string& more = "")
    {
        // The manifest is glued together as text: settings must be a complete JSON array, and more
        // must bring its own leading comma.
        writeFile(catalog / name / "quenmar.json", R"({"name":")" + name +
                                                       R"(","version":"1.2","apiVersion":1,"description":"Tut )" +
                                                       name + R"(","settings":)" + settings + more + "}");
        // An empty lua leaves init.lua out, which the manager reports as a problem of that
        // extension.
        if (!lua.empty())
            writeFile(catalog / name / "init.lua", lua);
    }

    // Replaces the whole stored list and does nothing else; the tests call it before the manager
    // starts.
    void enable(const QStringList& names) { store.setValue("extensions.enabled", names); }

    QStringList log(const QString& name)
    {
        // A name that has logged nothing yields an empty list, not an error.
        const auto it = manager().logs().find(name);
        return it == manager().logs().end() ? QStringList{} : it->second;
    }

    template <class T>
    static void answer(QPromise<T>& promise, const T& value)
    {
        // The result goes in before finish(), since a finished promise takes no more results. Each
        // promise can be answered once.
        promise.addResult(value);
        promise.finish();
    }

    using SearchOutcome = GitHubExtensions::Outcome<QList<RemoteExtension>>;
    using InstallOutcome = GitHubExtensions::Outcome<GitHubExtensions::Installed>;

    // The order of these members matters: the catalogue path and the store are initialised from
    // home, and redirect from store.
    TempHome home;
    std::filesystem::path catalog = home.root() / "extensions";
    SettingsDefaults store{QString::fromStdString((home.configHome() / "settings.json").string())};
    SettingsDefaults::Redirect redirect{store};
    ManualClock clock;
    int appChanges = 0;
    int beeps = 0;
    QStringList shownFolders;
    QStringList searches;
    QStringList installs;
    std::vector<std::shared_ptr<QPromise<SearchOutcome>>> searchAnswers;
    std::vector<std::shared_ptr<QPromise<InstallOutcome>>> installAnswers;
    std::unique_ptr<ExtensionManager> m_manager;
    std::unique_ptr<ExtensionsModel> m_model;

    ~ExtensionsFixture() override
    {
        // The model works on the manager and has to go first. The hosts are then stopped while the
        // temporary folder still exists.
        m_model.reset();
        if (m_manager)
            m_manager->stopAll();
    }
};

}  // namespace quenmar::test
