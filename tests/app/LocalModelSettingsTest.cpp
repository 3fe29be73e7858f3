// The local-model settings sections over the real store, against a stand-in
// speaking Ollama's HTTP API and serving a library search page.
#include "app/LiveLocalModelsAccess.h"
#include "app/LocalModelServices.h"
#include "localmodels/LocalModels.h"
#include "localmodels/LocalSettings.h"
#include "model/SettingsDefaults.h"
#include "settings/LlamaCppSettings.h"
#include "settings/LocalListRow.h"
#include "settings/LocalStatusRow.h"
#include "settings/LocalTextField.h"
#include "settings/OllamaSettings.h"
#include "settings/SettingRow.h"
#include "settings/SettingsMenuPicker.h"

#include "support/HttpTestServer.h"
#include "support/RowContents.h"
#include "support/TempHome.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace quenmar;
using namespace std::chrono_literals;
using test::HttpTestServer;

namespace {

// Drives the Ollama and llama.cpp settings sections as a user would, by setting field text and
// clicking buttons, and reads back the rows they show. The sections talk to a LocalModels store
// through an access object, and the store talks to test servers whose addresses the fixture or the
// test puts into redirected settings. Rows change as replies come in, so the tests look them up by
// object name again inside waits of up to ten seconds. The last test swaps in the plain
// LocalModelServices and expects no request at all.
const QByteArray tags = R"({"models":[{"name":"qwen3:0.6b","size":522000000},{"name":"gemma3"}]})";
// The first list plus llama3.2. Serving it once a download has begun lets the new model turn up
// through an ordinary read of the list.
const QByteArray tagsAfterPull =
    R"({"models":[{"name":"qwen3:0.6b","size":522000000},{"name":"gemma3"},{"name":"llama3.2"}]})";

// Builds one line of the pull stream; the closing newline separates it from the next.
// progressLine(2000, 4000) is the line behind the "50 %" label.
QByteArray progressLine(int completed, int total)
{
    return R"({"status":"pulling","completed":)" + QByteArray::number(completed) + R"(,"total":)" +
           QByteArray::number(total) + "}\n";
}

class LocalModelSettingsTest : public ::testing::Test {
protected:
    LocalModelSettingsTest()
    {
        settings.setValue(LocalSettings::ollamaURLKey, ollama.baseUrl());
        // The search page comes from the same server under its own path, so its requests can be
        // counted apart from the API's.
        settings.setValue("ollama.searchURL", ollama.baseUrl() + "/search");
        ollama.setReply("/api/version", HttpTestServer::json(200, R"({"version":"0.9.1"})"));
        ollama.setReply("/api/tags", HttpTestServer::json(200, tags));
    }

    // Finds a shown row by object name, which is "ollama|gemma3" for a model and plain "qwen3" for
    // a search hit. It returns null while there is none, so the result can serve directly as a
    // wait condition.
    static QWidget* row(const LocalSettingsSection& section, const QString& name)
    {
        for (QWidget* shown : section.shownRows())
            if (shown->objectName() == name)
                return shown;
        return nullptr;
    }
    // Compares whole label texts, so a label that merely contains the text does not count.
    static bool showsText(const LocalSettingsSection& section, const QString& text)
    {
        for (QWidget* shown : section.shownRows())
            if (test::labelTexts(shown).contains(text))
                return true;
        return false;
    }

    // The store and the settings take their paths from the home, and the access refers to the
    // store, so this order has to stay.
    test::TempHome home;
    SettingsDefaults settings{QString::fromStdString((home.configHome() / "local.json").string())};
    SettingsDefaults::Redirect redirect{settings};
    HttpTestServer ollama;
    LocalModels store{Clock::system(), QString::fromStdString((home.root() / "llama-server.pid").string())};
    LiveLocalModelsAccess access{store};
};

TEST_F(LocalModelSettingsTest, ModelsThenADownloadFromStartToTheNewModel)
{
    OllamaSettings section(access);
    section.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(section, "ollama|gemma3"); }, 10'000));
    EXPECT_TRUE(row(section, "ollama|qwen3:0.6b"));
    auto* status = static_cast<LocalStatusRow*>(section.rowTitled("Status"));
    EXPECT_EQ(status->statusLabel()->text(), "Ollama 0.9.1");

    ollama.setReply("/api/pull", HttpTestServer::stream({progressLine(0, 4000), progressLine(2000, 4000),
                                                         progressLine(4000, 4000), R"({"status":"success"})" "\n"},
                                                        300ms));
    // Set before the click, so a list read at the end of the download already finds llama3.2.
    ollama.setReply("/api/tags", HttpTestServer::json(200, tagsAfterPull));
    section.pullField()->setText("llama3.2");
    section.pullButton()->click();
    // Looked up right after the click without waiting: the row and its "startet …" text have to be
    // there before any reply is handled.
    QWidget* download = row(section, "ollama|llama3.2");
    ASSERT_TRUE(download);
    EXPECT_TRUE(test::labelTexts(download).contains("startet …"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The row is fetched anew on each try instead of reusing the pointer from above, since
            // the section may replace its rows as progress arrives.
            const QStringList shown = test::labelTexts(row(section, "ollama|llama3.2"));
            return std::any_of(shown.begin(), shown.end(), [](const QString& t) { return t.startsWith("50 % · "); });
        },
        10'000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The downloading row and the finished model share one object name, so the delete
            // button tells them apart. The null check covers a moment in which neither is shown.
            QWidget* model = row(section, "ollama|llama3.2");
            return model && test::buttonTitled(model, "Löschen");
        },
        10'000));
}

TEST_F(LocalModelSettingsTest, AFailedDeleteShowsInBothProviderSections)
{
    // A second server gives the other provider its own address. Its settings are written before
    // the sections are built.
    HttpTestServer llama;
    llama.setReply("/models", HttpTestServer::json(200, R"({"data":[{"id":"tiny"}]})"));
    settings.setValue(LocalSettings::llamaEnabledKey, true);
    settings.setValue(LocalSettings::llamaURLKey, llama.baseUrl());
    ollama.setReply("/api/delete", HttpTestServer::json(500, R"({"error":"model is busy"})"));
    OllamaSettings ollamaSection(access);
    LlamaCppSettings llamaSection(access);
    ollamaSection.show();
    llamaSection.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(ollamaSection, "ollama|gemma3"); }, 10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(llamaSection, "llamacpp|tiny"); }, 10'000));

    test::buttonTitled(row(ollamaSection, "ollama|gemma3"), "Löschen")->click();
    // Deleting takes two clicks, the second on a button with a new title. The row is looked up
    // again because the first click may have rebuilt it.
    test::buttonTitled(row(ollamaSection, "ollama|gemma3"), "Wirklich löschen")->click();
    // Put together from the model's name, the HTTP status and the "error" field of the reply.
    const QString error = "gemma3: HTTP 500: model is busy";
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsText(ollamaSection, error); }, 10'000));
    // Checked without another wait: once one section shows the error, the other has to show it
    // too.
    EXPECT_TRUE(showsText(llamaSection, error));
    EXPECT_EQ(ollama.requests("/api/delete").size(), 1);
}

TEST_F(LocalModelSettingsTest, LibrarySearchFillsTheDownloadField)
{
    // The description holds escaped angle brackets, which have to show as "Qwen <3>". The second
    // entry has no size tags and still has to give a row.
    ollama.setReply("/search", HttpTestServer::json(200, R"(<ul><li><a href="/library/qwen3"><p>Qwen &lt;3&gt;</p>
<span class="tag">0.6b</span><span class="tag">1.7b</span></a></li>
<li><a href="/library/gemma3"><p>Google</p></a></li></ul>)"));
    OllamaSettings section(access);
    // The title names the host taken from the search address, here without its port or path.
    EXPECT_EQ(section.rowTitled("Auf 127.0.0.1 suchen (Webseite, keine offizielle Schnittstelle)") != nullptr, true);
    section.searchField()->setText("qw");
    // Follows the first edit before any event is handled. One request, for "qwen", has to go out;
    // a search per edit would add one for "qw".
    section.searchField()->setText("qwen");
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(section, "qwen3") && row(section, "gemma3"); }, 10'000));
    EXPECT_EQ(ollama.requests("/search").size(), 1);
    EXPECT_EQ(ollama.requests("/search").value(0).path, "/search?q=qwen");
    EXPECT_TRUE(test::labelTexts(row(section, "qwen3")).contains("Qwen <3>"));
    // A click on a size joins name and tag with a colon and puts the result into the download
    // field.
    test::buttonTitled(row(section, "qwen3"), "1.7b")->click();
    EXPECT_EQ(section.pullField()->text(), "qwen3:1.7b");
}

}  // namespace

namespace {

// Without the local-model service the sections still work: both providers
// read "aus", nothing is listed, and the switches write their settings.
TEST_F(LocalModelSettingsTest, TheStandInShowsNothingAndStillWritesTheSettings)
{
    LocalModelServices none;
    OllamaSettings section(none.settingsAccess());
    section.show();
    auto* status = static_cast<LocalStatusRow*>(section.rowTitled("Status"));
    EXPECT_EQ(status->statusLabel()->text(), "aus");
    section.pullField()->setText("qwen3");
    section.pullButton()->click();
    // The click on the download button leaves no pull behind, as there is no service to run one.
    EXPECT_TRUE(none.settingsAccess().pulls().isEmpty());
    EXPECT_EQ(section.shownRows().size(), 5);
    // Entry 1 of the picker stores false. The section then shrinks from five rows to one.
    qobject_cast<SettingsMenuPicker*>(section.rowTitled("Ollama nutzen")->control())->choose(1);
    EXPECT_EQ(settings.value(LocalSettings::ollamaEnabledKey), QVariant(false));
    EXPECT_EQ(section.shownRows().size(), 1);
    // The fixture's server address is in the settings all along, so an empty record shows that
    // nothing tried to reach it.
    EXPECT_TRUE(ollama.requests().isEmpty());
}

}  // namespace
