// The local-model sections of the settings overlay over a stand-in store:
// their rows, what they write, and the delayed refreshes and searches on a
// clock that moves by hand.
#include "localmodels/LocalSettings.h"
#include "platform/ClockTimer.h"
#include "settings/Debounce.h"
#include "settings/LlamaCppSettings.h"
#include "settings/LocalFeatureSettings.h"
#include "settings/LocalListRow.h"
#include "settings/LocalModelRows.h"
#include "settings/LocalModelsAccess.h"
#include "settings/LocalPullRows.h"
#include "settings/LocalStatusRow.h"
#include "settings/LocalTextField.h"
#include "settings/OllamaSettings.h"
#include "settings/PullProgressText.h"
#include "settings/SettingRow.h"
#include "settings/SettingsMenuPicker.h"
#include "ui/ColorTheme.h"
#include "ui/InstrumentKeyStyle.h"

#include "FakeLocalAccess.h"
#include "SettingsFixture.h"
#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "support/RowContents.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <filesystem>

using namespace quenmar;
using namespace std::chrono_literals;
using Status = LocalModels::Status;

namespace {

constexpr auto ollama = LocalProviderKind::ollama;
constexpr auto llamacpp = LocalProviderKind::llamacpp;

// Sections are built over the fake access, and the access over the hand-moved clock, so a test
// decides both what the store reports and when a pause ends.
class LocalSettingsTest : public test::SettingsFixture {
protected:
    // The value is static and outlives the fixture, so the destructor sets it to zero for the
    // tests that follow.
    LocalSettingsTest() { ClockTimer::recheck = 1ms; }
    ~LocalSettingsTest() override { ClockTimer::recheck = 0ms; }

    // Lets the clock move on and the main thread run whatever is due.
    void pass(std::chrono::milliseconds time)
    {
        // The clock moves first, then the event loop runs for 30 ms of real time, because the
        // condition is never true. With a time of zero it just runs what is already queued.
        clock.advance(time);
        test::waitFor([] { return false; }, 30ms);
    }
    // Keys into the field, one at a time, `gap` apart on the clock.
    void type(LocalTextField* field, const QString& text, std::chrono::milliseconds gap = 100ms)
    {
        for (QChar c : text) {
            QTest::keyClicks(field->edit(), QString(c));
            // The gap also passes after the last key. A caller that then waits for a pause of 700
            // ms typed with gaps of 100 ms has 600 ms left.
            pass(gap);
        }
    }
    static QStringList titles(const LocalSettingsSection& section)
    {
        QStringList result;
        for (QWidget* row : section.shownRows()) {
            auto* settingRow = qobject_cast<SettingRow*>(row);
            // Rows that are not setting rows appear as a dot followed by their object name, so a
            // row without a name is the dot alone.
            result << (settingRow ? settingRow->titleLabel()->text() : QStringLiteral("·") + row->objectName());
        }
        return result;
    }
    // Gives null when the row's control is not a menu.
    static SettingsMenuPicker* picker(SettingRow* row) { return qobject_cast<SettingsMenuPicker*>(row->control()); }
    // Nothing refreshed until the clock reaches the end of the pause, then
    // exactly one refresh, and no other later.
    void expectOneRefreshAfter(std::chrono::milliseconds left)
    {
        // Expects an empty refresh list on entry. With 600 ms left, nothing may happen up to 590
        // ms, and the next 10 ms bring the refresh. The 2000 ms after it would reveal a second
        // timer still running.
        pass(left - 10ms);
        EXPECT_TRUE(access.refreshed.isEmpty());
        clock.advance(10ms);
        ASSERT_TRUE(test::waitFor([&] { return access.refreshed.size() == 1; }));
        pass(2000ms);
        EXPECT_EQ(access.refreshed.size(), 1);
    }

    // Declared before the access, whose constructor takes it.
    test::ManualClock clock;
    test::FakeLocalAccess access{clock};
};

LocalModels::Pull pull(const QString& name, std::int64_t completed, std::int64_t total,
                       std::optional<QString> error = std::nullopt)
{
    // A download in progress, or a failed one if an error is given. A total of zero stands for a
    // size not yet known.
    return {{ollama, name}, {QStringLiteral("pulling"), completed, total}, std::move(error)};
}

LocalModel model(LocalProviderKind provider, const QString& name, bool canRemove = true)
{
    // The size is 1.5 GB in decimal units, which the row test expects to read in the label.
    return {provider, name, std::int64_t(1'500'000'000), QStringLiteral("Q4_K_M"), canRemove, false};
}

}  // namespace

TEST(PullProgressTextTest, StatusUntilTheSizeIsKnownThenCappedPercentAndDecimalSizes)
{
    // The decimal sign and the unit names follow the default locale, so it is fixed for the table
    // and set to the C locale afterwards.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A total of zero or below leaves the bare status text. Percentages are cut, not rounded: 999
    // of 1000 is 99 %, and 1.25 of 10 MB is 12 %. More bytes than the total stay at 100 %.
    const struct {
        std::int64_t completed, total;
        QString expected;
    } cases[] = {
        {0, 0, "pulling manifest"},
        {5, -1, "pulling manifest"},
        {1'500'000'000, 3'000'000'000, "50 % · 1.5 GB / 3 GB"},
        {3'000'000'001, 3'000'000'000, "100 % · 3 GB / 3 GB"},
        {999, 1000, "99 % · 999 bytes / 1 kB"},
        {1'250'000, 10'000'000, "12 % · 1.25 MB / 10 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pullProgressText("pulling manifest", c.completed, c.total), c.expected) << c.completed;
    QLocale::setDefault(QLocale::c());
}

TEST_F(LocalSettingsTest, DebounceRunsTheLastActionOnceAndNeverInsideTheCall)
{
    // The counters live outside the inner block because the second action still runs, and writes
    // through its reference, after the Debounce is gone.
    int first = 0, second = 0;
    {
        Debounce debounce(clock, &access);
        debounce.schedule(0, [&] { ++first; });
        // Even a delay of zero waits for the event loop, so a caller can finish its own work
        // before the action runs.
        EXPECT_EQ(first, 0);
        pass(0ms);
        EXPECT_EQ(first, 1);

        debounce.schedule(0.7, [&] { ++first; });
        pass(500ms);
        // Replaces the first action and starts the 700 ms again. At 1100 ms the first one would
        // have been due at 700, yet the sum is still 1, and the second has 100 ms to go.
        debounce.schedule(0.7, [&] { ++second; });
        pass(600ms);
        EXPECT_EQ(first + second, 1);
        EXPECT_TRUE(debounce.isPending());
    }
    // Discarding the Debounce leaves its pending action to run.
    clock.advance(100ms);
    ASSERT_TRUE(test::waitFor([&] { return second == 1; }));
    EXPECT_EQ(first, 1);
}

TEST_F(LocalSettingsTest, AWriteBumpsOnlyItsOwnSection)
{
    OllamaSettings ollamaSection(access);
    LlamaCppSettings llama(access);
    LocalFeatureSettings features(access);
    // In these menus index 0 is "an" and index 1 is "aus".
    picker(llama.rowTitled("llama.cpp nutzen"))->choose(0);
    EXPECT_TRUE(LocalSettings::llamaEnabled());
    EXPECT_EQ(llama.flags().tick(), 1);
    // The tick is what makes a section read its values again, so a write in one section must not
    // cause work in the others.
    EXPECT_EQ(ollamaSection.flags().tick(), 0);
    EXPECT_EQ(features.flags().tick(), 0);
    // Reading goes through the binding without counting.
    EXPECT_EQ(picker(llama.rowTitled("llama.cpp nutzen"))->currentLabel(), "an");
    EXPECT_EQ(llama.flags().tick(), 1);
}

TEST_F(LocalSettingsTest, OllamaFreshProfileRefreshesWhenShownAndSwitchesItsRows)
{
    OllamaSettings section(access);
    EXPECT_EQ(titles(section), (QStringList{"Ollama nutzen", "Adresse des Ollama-Dienstes", "Status",
                                            "Modell laden (Name aus der Bibliothek)",
                                            "Auf ollama.com suchen (Webseite, keine offizielle Schnittstelle)"}));
    EXPECT_EQ(section.urlField()->text(), "http://localhost:11434");
    // Building the section asks the store for nothing; the first refresh comes when it is shown.
    EXPECT_TRUE(access.refreshed.isEmpty());
    section.show();
    EXPECT_EQ(access.refreshed, QList{ollama});

    picker(section.rowTitled("Ollama nutzen"))->choose(1);
    EXPECT_FALSE(LocalSettings::ollamaEnabled());
    EXPECT_EQ(titles(section), QStringList{"Ollama nutzen"});
    // The rows vanish within the call, but the refresh is queued and so not counted yet. Once the
    // event loop has run, there are two.
    EXPECT_EQ(access.refreshed.size(), 1);
    pass(0ms);
    EXPECT_EQ(access.refreshed.size(), 2);
}

// A keystroke changes only the field: the address is stored once, when the
// typing pauses, and checked then.
TEST_F(LocalSettingsTest, TypedAddressIsStoredOnceAtThePauseAndCheckedThen)
{
    OllamaSettings section(access);
    // Starts from an empty field, so the text at the end is just what was typed.
    section.urlField()->edit()->clear();
    QStringList stored;
    for (QChar c : QStringLiteral("http:")) {
        type(section.urlField(), c);
        stored << LocalSettings::ollamaURL();
    }
    // Five keys, five looks at the store, each still finding the default address.
    EXPECT_EQ(stored, QStringList(5, QStringLiteral("http://localhost:11434")));
    // Of the 700 ms pause, 100 ms passed after the last key.
    expectOneRefreshAfter(600ms);
    // The text is stored as typed; an incomplete address is not held back.
    EXPECT_EQ(LocalSettings::ollamaURL(), "http:");
}

TEST_F(LocalSettingsTest, SwitchingOffReplacesThePendingRefreshByAnImmediateOne)
{
    LlamaCppSettings section(access);
    picker(section.rowTitled("llama.cpp nutzen"))->choose(0);
    pass(0ms);
    // Switching on caused a refresh of its own, which must not be counted below.
    access.refreshed.clear();
    type(section.urlField(), "http://x");
    // Four keys take 400 ms, and 100 ms had passed since the last key of the address. That is 500
    // ms of its 700 ms pause, so both fields are still waiting when the switch is turned off.
    type(section.binaryField(), "/bin");
    // What waits in the fields is stored with the switch.
    picker(section.rowTitled("llama.cpp nutzen"))->choose(1);
    EXPECT_EQ(LocalSettings::llamaURL(), "http://x");
    EXPECT_EQ(LocalSettings::llamaBinary(), "/bin");
    pass(0ms);
    // Two fields and the switch together give one refresh. The long wait afterwards shows that the
    // fields' own timers no longer bring another.
    EXPECT_EQ(access.refreshed, QList{llamacpp});
    pass(2000ms);
    EXPECT_EQ(access.refreshed.size(), 1);
}

TEST_F(LocalSettingsTest, LoadIsOnlyForANameAndEmptiesTheField)
{
    OllamaSettings section(access);
    // Blanks and tabs alone do not count as a name.
    for (const QString& text : {QString(), QStringLiteral("   "), QStringLiteral("\t ")}) {
        section.pullField()->setText(text);
        EXPECT_FALSE(section.pullButton()->isEnabled()) << text.toStdString();
    }
    section.pullField()->setText(" qwen3 ");
    ASSERT_TRUE(section.pullButton()->isEnabled());
    section.pullButton()->click();
    // The name is handed on as typed, blanks included; the section trims nothing for the store.
    // The emptied field disables the button, so a second click cannot load the same name again.
    EXPECT_EQ(access.pulled, QStringList{" qwen3 "});
    EXPECT_EQ(section.pullField()->text(), "");
    EXPECT_FALSE(section.pullButton()->isEnabled());
}

TEST_F(LocalSettingsTest, SearchWaitsForThePauseAndShowsEightHitsWithSixTags)
{
    OllamaSettings section(access);
    // The gaps of 200 ms are shorter than the search pause, so no part of the word is searched.
    // After the last key 200 + 200 ms pass without a search, and another 100 ms complete the 500
    // ms.
    type(section.searchField(), "qwen", 200ms);
    pass(200ms);
    EXPECT_TRUE(access.searched.isEmpty());
    clock.advance(100ms);
    ASSERT_TRUE(test::waitFor([&] { return !access.searched.isEmpty(); }));
    EXPECT_EQ(access.searched, QStringList{"qwen"});

    // Seven tags, of which six are shown. The angle brackets in the description must reach the
    // label as plain text.
    access.hits.append({"qwen3", "Qwen <3>", {"0.6b", "1.7b", "4b", "8b", "14b", "30b", "235b"}});
    access.hits.append({"plain", "", {}});
    // Brings the hits to 20, well above the eight that are shown.
    for (int i = 0; i < 18; ++i)
        access.hits.append({QStringLiteral("m%1").arg(i), {}, {"1b"}});
    emit access.changed();
    QList<QWidget*> hitRows;
    // Hits are the shown rows that are not setting rows; no models or downloads are set here that
    // could add others.
    for (QWidget* row : section.shownRows())
        if (!qobject_cast<SettingRow*>(row))
            hitRows << row;
    ASSERT_EQ(hitRows.size(), 8);
    EXPECT_EQ(test::buttonTexts(hitRows[0]), (QStringList{"0.6b", "1.7b", "4b", "8b", "14b", "30b"}));
    EXPECT_EQ(test::labelTexts(hitRows[0]), (QStringList{"qwen3", "Qwen <3>"}));
    EXPECT_EQ(test::buttonTitled(hitRows[0], "1.7b")->toolTip(), plainToolTip("qwen3:1.7b ins Feld „Modell laden“"));
    // A hit without tags still needs a way to be picked, so it gets one button that puts the bare
    // name into the field.
    EXPECT_EQ(test::buttonTexts(hitRows[1]), QStringList{"wählen"});

    test::buttonTitled(hitRows[0], "1.7b")->click();
    EXPECT_EQ(section.pullField()->text(), "qwen3:1.7b");
    test::buttonTitled(hitRows[1], "wählen")->click();
    EXPECT_EQ(section.pullField()->text(), "plain");
    // Picking a hit fills the field and starts no download; that takes the load button.
    EXPECT_TRUE(access.pulled.isEmpty());
}

TEST_F(LocalSettingsTest, LlamaFreshProfileShowsOnlyItsSwitchOff)
{
    LlamaCppSettings section(access);
    EXPECT_EQ(titles(section), QStringList{"llama.cpp nutzen"});
    EXPECT_EQ(picker(section.rowTitled("llama.cpp nutzen"))->currentLabel(), "aus");
    section.show();
    // The provider is checked when the section is shown even though it is switched off.
    EXPECT_EQ(access.refreshed, QList{llamacpp});
}

TEST_F(LocalSettingsTest, PathPlaceholderShortensOnlyTheHomeFolderItself)
{
    // The third case is the trap: /home/alice begins with /home/al but is another folder, so its
    // path must stay whole. An empty path means that no program was found.
    const struct {
        QString found, home, expected;
    } cases[] = {
        {"", "/home/al", "nicht gefunden"},
        {"/home/al/.local/bin/llama-server", "/home/al", "~/.local/bin/llama-server"},
        {"/home/alice/bin/llama-server", "/home/al", "/home/alice/bin/llama-server"},
        {"/usr/bin/llama-server", "/home/al", "/usr/bin/llama-server"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LlamaCppSettings::binaryPlaceholder(c.found, c.home), c.expected) << c.found.toStdString();

    // Switched on before the section is built; otherwise its title list would hold just the
    // switch.
    setLocalLlamaEnabled(true);
    access.llamaPath = QDir::homePath() + "/.local/bin/llama-server";
    LlamaCppSettings section(access);
    EXPECT_EQ(section.binaryField()->edit()->placeholderText(), "~/.local/bin/llama-server");
    EXPECT_EQ(titles(section),
              (QStringList{"llama.cpp nutzen", "Pfad zu llama-server (leer = automatisch)",
                           "Modellordner mit GGUF-Dateien (optional)", "Adresse eines laufenden llama-server (optional)",
                           "Status", "·"}));
}

// Each keystroke once wrote the whole settings file.
TEST_F(LocalSettingsTest, TwentyTypedCharactersAreOneWriteAndOneRefresh)
{
    setLocalLlamaEnabled(true);
    LlamaCppSettings section(access);
    // Brings earlier changes to disk first, so they are not counted as writes of this test.
    m_store->flush();
    const quint64 writes = m_store->writes();
    const QString folder = QStringLiteral("/srv/models/gguf-abc");
    ASSERT_EQ(folder.size(), 20);
    // The typing takes 20 times 50 ms, a full second and longer than the pause, but each key
    // starts the pause again. After the last one 650 ms remain.
    type(section.dirField(), folder, 50ms);
    EXPECT_EQ(LocalSettings::llamaModelsDir(), "");
    expectOneRefreshAfter(650ms);
    EXPECT_EQ(access.refreshed, QList{llamacpp});
    EXPECT_EQ(LocalSettings::llamaModelsDir(), folder);
    // Forces out whatever is still waiting, so a second pending write would show up in the count.
    m_store->flush();
    EXPECT_EQ(m_store->writes(), writes + 1);
}

TEST_F(LocalSettingsTest, EditsInTwoFieldsAreEachStoredAndCheckedAtTheirPause)
{
    setLocalLlamaEnabled(true);
    LlamaCppSettings section(access);
    // Each field keeps its own pause. Typing the 17 characters of the path takes 1700 ms, while
    // the address has 600 ms left, so the address is stored and checked midway.
    type(section.urlField(), "http://127.0.0.1:9");
    type(section.binaryField(), "/opt/llama-server");
    // The address's pause ended while the path was typed.
    EXPECT_EQ(LocalSettings::llamaURL(), "http://127.0.0.1:9");
    EXPECT_EQ(LocalSettings::llamaBinary(), "");
    EXPECT_EQ(access.refreshed, QList{llamacpp});
    // The refresh for the address is cleared away, because the helper expects an empty list.
    access.refreshed.clear();
    expectOneRefreshAfter(600ms);
    EXPECT_EQ(LocalSettings::llamaBinary(), "/opt/llama-server");
}

TEST_F(LocalSettingsTest, FeaturesFreshProfile)
{
    LocalFeatureSettings section(access);
    EXPECT_EQ(titles(section), (QStringList{"Schnellstart: Idee rein, Session raus", "Modell",
                                            "Projektverweis aus dem ersten Prompt entfernen, wenn sicher",
                                            "Pi-Sessions", "Modell", "Sessiontitel", "Modell", "Empfohlenes Modell"}));
    // Without stored values each feature is off and its model menu shows that feature's own
    // wording for no model.
    for (LocalFeature feature : LocalFeature::all) {
        EXPECT_EQ(picker(section.rowTitled(feature.title()))->currentLabel(), "aus");
        EXPECT_EQ(section.modelPicker(feature)->currentLabel(), feature.noModelLabel());
    }
    EXPECT_EQ(section.rowTitled("Pi-Sessions")->toolTip(), plainToolTip(LocalFeature(LocalFeature::piSession).detail()));
    EXPECT_EQ(picker(section.rowTitled("Projektverweis aus dem ersten Prompt entfernen, wenn sicher"))->currentLabel(),
              "an");
    EXPECT_EQ(test::buttonTexts(section.recommendedRow()), QStringList{"qwen3:1.7b laden und einschalten"});
}

TEST_F(LocalSettingsTest, ChoosingAModelSwitchesTheFeatureOnButNoModelLeavesTheSwitch)
{
    access.available = {model(ollama, "gemma3"), model(llamacpp, "tiny")};
    LocalFeatureSettings section(access);
    SettingsMenuPicker* menu = section.modelPicker(LocalFeature::quickStart);
    EXPECT_EQ(menu->entryLabels(),
              (QStringList{"kein Modell (nur Namenssuche)", "Ollama · gemma3", "llama.cpp · tiny"}));
    // Index 0 is the entry for no model, so 2 is the second available one. Its id joins provider
    // and name with a bar.
    menu->choose(2);
    const LocalFeature quickStart(LocalFeature::quickStart);
    EXPECT_EQ(quickStart.modelID(), "llamacpp|tiny");
    EXPECT_TRUE(quickStart.isEnabled());
    EXPECT_EQ(picker(section.rowTitled(quickStart.title()))->currentLabel(), "an");
    menu->choose(0);
    EXPECT_EQ(quickStart.modelID(), "");
    // Choosing no model empties the id but leaves the switch on, since the entry promises a plain
    // name search in that case.
    EXPECT_TRUE(quickStart.isEnabled());
    // Two choices, two ticks: the first wrote both the model and the switch, yet counts once.
    EXPECT_EQ(section.flags().tick(), 2);
}

TEST_F(LocalSettingsTest, StoredModelsThatAreNotThereStaySelectable)
{
    // These ids are stored while the store offers no models at all. The menus must still name
    // them, so that opening the page does not lose the user's choice.
    store("local.feature.sessionTitle.model", "ollama|qwen3:1.7b");
    store("local.feature.quickStart.model", "llamacpp|tiny");
    store("local.feature.piSession.model", "pi");
    LocalFeatureSettings section(access);
    EXPECT_EQ(section.modelPicker(LocalFeature::sessionTitle)->currentLabel(), "Ollama · qwen3:1.7b (nicht vorhanden)");
    EXPECT_EQ(section.modelPicker(LocalFeature::quickStart)->currentLabel(), "llama.cpp · tiny (nicht vorhanden)");
    EXPECT_EQ(section.modelPicker(LocalFeature::piSession)->currentLabel(), "Standard von Pi");
    // No model and Pi's own default. The stored "pi" is one of the regular entries here, so
    // nothing is added for it.
    EXPECT_EQ(section.modelOptions(LocalFeature::piSession).size(), 2);

    // For this feature "pi" is no valid id. It is not offered as a missing model either: the label
    // is a dash and the entry for no model is the only one.
    store("local.feature.quickStart.model", "pi");
    // The test wrote to the store directly, past the section, so the tick must be raised by hand
    // for the menus to read it again.
    section.flags().bump();
    EXPECT_EQ(section.modelPicker(LocalFeature::quickStart)->currentLabel(), "–");
    EXPECT_EQ(section.modelOptions(LocalFeature::quickStart).size(), 1);
}

TEST_F(LocalSettingsTest, PiOptionNamesPisOwnDefault)
{
    // Lies in the home folder of the test, so the real settings of Pi are not touched.
    const std::filesystem::path folder = m_home.home() / ".pi/agent";
    std::filesystem::create_directories(folder);
    const QString file = QString::fromStdString((folder / "settings.json").string());
    // The provider is named only together with a model. A provider alone, or content that is not
    // JSON, falls back to the plain label.
    const struct {
        QByteArray content;
        QString label;
    } cases[] = {
        {R"({"defaultProvider":"anthropic","defaultModel":"claude-sonnet"})", "Standard von Pi (anthropic/claude-sonnet)"},
        {R"({"defaultModel":"claude-sonnet"})", "Standard von Pi (claude-sonnet)"},
        {R"({"defaultProvider":"anthropic"})", "Standard von Pi"},
        {"not json", "Standard von Pi"},
    };
    for (const auto& c : cases) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.content);
        // Closed before the section is built, so the reader finds the whole content.
        out.close();
        // The file is read on a pool thread; the menu names the model once it is in.
        LocalFeatureSettings section(access);
        // Entry 1 is Pi's default, after the one for no model. Should it be absent, value() gives
        // an empty label and the wait goes on.
        const auto label = [&] { return section.modelOptions(LocalFeature::piSession).value(1).second; };
        EXPECT_TRUE(QTest::qWaitFor([&] { return label() == c.label; }, 10'000)) << label().toStdString();
    }
}

TEST_F(LocalSettingsTest, RecommendedModelLoadsSwitchesOnAndStaysAwayUntilItsDownloadIsDismissed)
{
    LocalFeatureSettings section(access);
    const qint64 tick = section.flags().tick();
    test::buttonTitled(section.recommendedRow(), "qwen3:1.7b laden und einschalten")->click();
    const LocalFeature titles(LocalFeature::sessionTitle);
    EXPECT_EQ(titles.modelID(), "ollama|qwen3:1.7b");
    EXPECT_TRUE(titles.isEnabled());
    EXPECT_EQ(access.pulled, QStringList{"qwen3:1.7b"});
    // The button writes the model and the switch without raising the tick. The menus catch up with
    // the next changed() from the store, as the check after it shows.
    EXPECT_EQ(section.flags().tick(), tick);

    access.downloads = {pull("qwen3:1.7b", 0, 0)};
    emit access.changed();
    EXPECT_FALSE(section.shownRows().contains(section.recommendedRow()));
    EXPECT_EQ(picker(section.rowTitled(titles.title()))->currentLabel(), "an");

    // A failed download still counts as one, so the row stays away and does not offer the same
    // load beside the error.
    access.downloads = {pull("qwen3:1.7b", 3, 9, "Verbindung abgebrochen")};
    emit access.changed();
    EXPECT_FALSE(section.shownRows().contains(section.recommendedRow()));
    // The fake removes the download and emits changed(), which brings the row back because the
    // model is neither loading nor available.
    access.cancelPull({ollama, "qwen3:1.7b"});
    EXPECT_TRUE(section.shownRows().contains(section.recommendedRow()));

    access.available = {model(ollama, "qwen3:1.7b")};
    emit access.changed();
    EXPECT_FALSE(section.shownRows().contains(section.recommendedRow()));
}

TEST_F(LocalSettingsTest, StatusRowShowsEachState)
{
    LocalStatusRow row(access, ollama, "Ollama starten");
    EXPECT_EQ(row.statusLabel()->text(), "aus");

    // Setting the status alone changes nothing on screen; the row reads it again on changed().
    access.status[ollama] = Status::checking();
    emit access.changed();
    EXPECT_EQ(row.statusLabel()->text(), "prüft …");
    EXPECT_FALSE(row.busy()->isHidden());

    access.status[ollama] = Status::ready("Ollama 0.9.1");
    emit access.changed();
    EXPECT_EQ(row.statusLabel()->text(), "Ollama 0.9.1");
    EXPECT_EQ(row.statusLabel()->palette().color(QPalette::WindowText), ColorTheme::current().accentText);
    EXPECT_TRUE(row.busy()->isHidden());

    access.status[ollama] = Status::failed("connection <refused>");
    emit access.changed();
    EXPECT_EQ(row.statusLabel()->palette().color(QPalette::WindowText), ColorTheme::current().errorText);
    const QString tip = row.statusLabel()->toolTip();
    // The error text is escaped, since the tooltip is rich text and "<refused>" would vanish as a
    // tag. The hint given to the constructor follows on a line of its own.
    EXPECT_TRUE(tip.contains("connection &lt;refused&gt;<br") && tip.endsWith("Ollama starten</p>")) << tip.toStdString();

    row.reloadButton()->click();
    EXPECT_EQ(access.refreshed, QList{ollama});
}

TEST_F(LocalSettingsTest, ModelRowsAndTheirTwoClickDelete)
{
    LocalModelRows rows(access, ollama);
    access.status[ollama] = Status::failed("down");
    // A provider that cannot be reached gives no rows at all, because its list of models is
    // unknown. Ready with an empty list is a different answer and gets a row that says so.
    EXPECT_TRUE(rows.rows().isEmpty());
    access.status[ollama] = Status::ready("Ollama 0.9.1");
    QList<QWidget*> made = rows.rows();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(test::labelTexts(made[0]), QStringList{"Keine Modelle installiert"});
    // Each call to rows() builds new widgets that belong to the caller, so the test deletes one
    // set before it asks for the next.
    qDeleteAll(made);

    LocalModel loading = model(ollama, "c");
    loading.downloading = true;
    access.installed[ollama] = {model(ollama, "a"), model(ollama, "b"), loading, model(ollama, "fixed", false)};
    access.error = "b: model is busy";
    // The sizes are turned into text while the rows are built, so the locale is needed just for
    // this call.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    made = rows.rows();
    QLocale::setDefault(QLocale::c());
    // Four models and the error of the last action at the end. The model still loading and the one
    // that cannot be removed have no delete button.
    ASSERT_EQ(made.size(), 5);
    EXPECT_EQ(test::labelTexts(made[0]), (QStringList{"a", "1.5 GB · Q4_K_M"}));
    EXPECT_EQ(test::buttonTexts(made[0]), QStringList{"Löschen"});
    EXPECT_TRUE(test::buttonTexts(made[2]).isEmpty());
    EXPECT_TRUE(test::buttonTexts(made[3]).isEmpty());
    EXPECT_EQ(test::labelTexts(made[4]), QStringList{"b: model is busy"});

    int redraws = 0;
    QObject::connect(&rows, &LocalModelRows::armedChanged, [&] { ++redraws; });
    // The first click only arms the model, by its id. The new wording shows once the rows are
    // built again, which is what armedChanged is for.
    test::buttonTitled(made[0], "Löschen")->click();
    EXPECT_EQ(rows.armed(), "ollama|a");
    qDeleteAll(made);
    made = rows.rows();
    EXPECT_EQ(test::buttonTexts(made[0]), QStringList{"Wirklich löschen"});
    EXPECT_EQ(static_cast<InstrumentKeyStyle*>(test::buttonTitled(made[0], "Wirklich löschen"))->role(), KeyRole::destructive);
    // Arming another model disarms the first, so at most one row asks for confirmation.
    test::buttonTitled(made[1], "Löschen")->click();
    EXPECT_EQ(rows.armed(), "ollama|b");
    EXPECT_TRUE(access.removed.isEmpty());
    qDeleteAll(made);
    made = rows.rows();
    EXPECT_EQ(test::buttonTexts(made[0]), QStringList{"Löschen"});
    test::buttonTitled(made[1], "Wirklich löschen")->click();
    EXPECT_EQ(access.removed, QStringList{"b"});
    EXPECT_FALSE(rows.armed());
    // Arming a, arming b, and the delete that clears the arming.
    EXPECT_EQ(redraws, 3);
    qDeleteAll(made);
}

// One row for a download from its start to its error, brought up to date in
// place at each report.
TEST_F(LocalSettingsTest, APullRowShowsProgressThenTheError)
{
    LocalPullRows pulls(access);
    access.downloads = {pull("qwen3", 0, 0)};
    const QList<QWidget*> made = pulls.rows();
    ASSERT_EQ(made.size(), 1);
    // The row is kept across updates, so the test owns it and deletes it once at the end, before
    // the LocalPullRows it came from.
    std::unique_ptr<QWidget> row(made[0]);
    EXPECT_EQ(test::labelTexts(row.get()), (QStringList{"qwen3", "pulling"}));
    auto* bar = row->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    // A progress bar with a maximum of zero shows a busy state, which fits a download whose size
    // is not known.
    EXPECT_EQ(bar->maximum(), 0);

    access.downloads = {pull("qwen3", 1, 4)};
    // Comparing the pointers shows that the same widget was updated. A new row at each report
    // would take the button away under the mouse.
    EXPECT_EQ(pulls.rows(), made);
    EXPECT_GT(bar->maximum(), 0);
    // One of four bytes is a quarter. The check holds for any scale the bar may use.
    EXPECT_EQ(bar->value() * 4, bar->maximum());
    EXPECT_EQ(test::buttonTexts(row.get()), QStringList{"Abbrechen"});

    access.downloads = {pull("qwen3", 1, 4, "Verbindung abgebrochen")};
    EXPECT_EQ(pulls.rows(), made);
    EXPECT_EQ(test::labelTexts(row.get()), (QStringList{"qwen3", "Verbindung abgebrochen"}));
    EXPECT_TRUE(bar->isHidden());
    // Dismissing an error goes through the same cancelPull as stopping a download, and with that
    // the row is gone from the list.
    test::buttonTitled(row.get(), "OK")->click();
    EXPECT_EQ(access.cancelled, (QList<LocalModelRef>{{ollama, "qwen3"}}));
    EXPECT_TRUE(access.downloads.isEmpty());
    EXPECT_TRUE(pulls.rows().isEmpty());
}

TEST_F(LocalSettingsTest, TabFollowsTheRowsAlsoForRowsThatCameLater)
{
    OllamaSettings section(access);
    access.status[ollama] = Status::ready("Ollama 0.9.1");
    access.installed[ollama] = {model(ollama, "a")};
    // The model row arrives after the fields exist. Qt appends new widgets to the end of the focus
    // chain, so without reordering the delete button would come after the search field.
    emit access.changed();
    QWidget* remove = nullptr;
    for (QWidget* row : section.shownRows())
        if (row->objectName() == "ollama|a")
            remove = test::buttonTitled(row, "Löschen");
    ASSERT_NE(remove, nullptr);
    QList<QWidget*> chain;
    // The focus chain is a ring, so the walk starts at the address field and ends at the search
    // field, the last of the three expected. Other widgets in between are passed over.
    for (QWidget* next = section.urlField()->edit(); chain.size() < 40; next = next->nextInFocusChain()) {
        if (next == remove || next == section.pullField()->edit() || next == section.searchField()->edit())
            chain.append(next);
        if (next == section.searchField()->edit())
            break;
    }
    EXPECT_EQ(chain, (QList<QWidget*>{remove, section.pullField()->edit(), section.searchField()->edit()}));
}
