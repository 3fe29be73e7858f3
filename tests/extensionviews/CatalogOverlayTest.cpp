// The overlay's catalogue calls against the local stand-in for GitHub's API,
// with the real extension manager: a hit found by the search is installed,
// appears in the list switched off and counts as installed from then on.
#include "CatalogFixture.h"

#include "extensions/ExtensionManager.h"
#include "extensionviews/ExtensionsModel.h"
#include "extensionviews/ExtensionsView.h"
#include "extensionviews/StoreRow.h"
#include "model/Settings.h"
#include "support/AwaitFuture.h"
#include "support/EventLoopWait.h"
#include "support/Fixtures.h"
#include "ui/InstrumentKeyStyle.h"

#include <QTest>

namespace quenmar::test {
namespace {

const QByteArray oneHit = R"j({"total_count": 1, "items": [
    {"name": "tiles", "html_url": "https://github.com/ann/tiles", "description": "Kacheln",
     "stargazers_count": 3, "owner": {"login": "ann", "id": 1}, "topics": ["quenmar-extension"]}]})j";

// Puts the real manager and model on top of the fixture, with the manager's extensions folder
// being the one the catalogue installs into.
class CatalogOverlay : public CatalogFixture {
protected:
    CatalogOverlay()
    {
        ExtensionManager::Setup setup;
        setup.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", QString::fromStdString(home.home().string())}};
        setup.catalogDir = extensionsFolder();
        setup.executable = QString::fromStdString((binaryFolder() / "quenmar").string());
        setup.dataFolder = QString::fromStdString(home.dataFolder().string());
        setup.settings = ExtensionSettings(QStringLiteral("default"));
        // Control commands need no running application here: each is answered at once with 0 and
        // empty values.
        setup.control = [](const QStringList&) {
            return QtFuture::makeReadyFuture(ExtensionManager::ControlReply{0, {}, {}});
        };
        manager = std::make_unique<ExtensionManager>(setup);
        manager->start();
        model = std::make_unique<ExtensionsModel>(*manager);
    }
    ~CatalogOverlay() override
    {
        // The model refers to the manager and has to go first. The extensions are then stopped
        // before the base class takes down the home folder they live in.
        model.reset();
        manager->stopAll();
    }

    std::unique_ptr<ExtensionManager> manager;
    std::unique_ptr<ExtensionsModel> model;
};

TEST_F(CatalogOverlay, ASearchedHitInstallsIntoTheListSwitchedOff)
{
    server.setReply("/search/repositories", HttpTestServer::json(200, oneHit));
    // The manifest's name differs from the repository's on purpose: the list and the settings use
    // "kacheln", while the row and the recorded origin use "ann/tiles".
    publish("ann", "tiles", {{"quenmar.json", manifest("kacheln")}, {"init.lua", "quenmar.log('up')\n"}});
    // Switched on once, from a copy deleted by hand.
    settings->setValue("extensions.enabled", QStringList{"kacheln"});
    ExtensionsView view(*model);
    view.show();

    model->setQuery("tiles");
    await(model->search());
    ASSERT_EQ(model->results().size(), 1) << model->storeError().value_or("").toStdString();
    StoreRow* row = view.storeRow("ann/tiles");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->button()->text(), "Installieren");

    QTest::mouseClick(row->button(), Qt::LeftButton);
    // The click only starts the download, so the test waits for the new extension in the list and
    // then for the installation to be over. Settings are read only after both.
    ASSERT_TRUE(waitFor([&] { return manager->found().size() == 1; }, std::chrono::seconds(60)))
        << model->storeError().value_or("").toStdString();
    ASSERT_TRUE(waitFor([&] { return model->installing().isEmpty(); }));
    EXPECT_EQ(manager->found()[0].name, "kacheln");
    EXPECT_EQ(manager->found()[0].problem, std::nullopt);
    EXPECT_EQ(Settings::extensionOrigins(), (QMap<QString, QString>{{"kacheln", "ann/tiles"}}));
    EXPECT_TRUE(Settings::enabledExtensions().isEmpty());
    EXPECT_TRUE(manager->state("kacheln").is<ExtensionState::Off>());
    EXPECT_EQ(model->storeError(), std::nullopt);
    // The row is looked up again on each try instead of through the earlier pointer, as the view
    // may have rebuilt it, and its text may change a little later than the model.
    EXPECT_TRUE(waitFor([&] { return view.storeRow("ann/tiles")->button()->text() == "Aktualisieren"; }));
}

}  // namespace
}  // namespace quenmar::test
