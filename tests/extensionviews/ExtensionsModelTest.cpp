// The overlay's model over the real extension manager and its hosts; the
// test's clock decides the notification window.
#include "ExtensionsFixture.h"

#include "support/QtPrint.h"
#include "support/SessionBus.h"
#include "support/AwaitFuture.h"
#include "model/Settings.h"

#include <QKeyEvent>

using namespace quenmar;
using namespace quenmar::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Key = ExtensionsModel::Key;
const Key up{Key::Arrow::up, {}};
const Key down{Key::Arrow::down, {}};
// A key without an arrow, so that the character alone decides what it does.
Key typed(char16_t c) { return {Key::Arrow::none, QChar(c)}; }

class ExtensionsModelTest : public ExtensionsFixture {
protected:
    // Polls until the key is there with exactly this value. A missing key counts as not loaded
    // yet, so this cannot check that a value is absent.
    bool waitForStored(const QString& key, const JSONValue& value)
    {
        return waitFor([&] {
            const auto it = model().stored().find(key);
            return it != model().stored().end() && it->second == value;
        });
    }
    // The state comes from a real extension host, hence the long limit of 30 seconds; the wait
    // ends as soon as the state matches.
    bool reaches(const QString& name, auto matches) { return waitFor([&] { return matches(manager().state(name)); }, 30s); }
    bool runs(const QString& name)
    {
        return reaches(name, [](const ExtensionState& s) { return s.is<ExtensionState::Running>(); });
    }
};

// A first change is published at once and opens a window of 200 ms. Changes within it are merged
// into a single publication at its end.
TEST_F(ExtensionsModelTest, ManagerChangesReachTheViewsAtMostFiveTimesASecond)
{
    model();
    const int start = model().publishCount();
    const int appStart = appChanges;
    // The changes fall at 0, 5, 10 and so on up to 45 ms of the test's clock, all inside one
    // window.
    for (int i = 0; i < 10; ++i) {
        manager().onChange();
        clock.advance(5ms);
    }
    EXPECT_EQ(appChanges - appStart, 10) << "the application's own callback still runs first";
    // Only the change at 0 ms has been published so far; the other nine wait together.
    EXPECT_EQ(model().publishCount(), start + 1);
    // The merged publication comes from the event loop, without a further change to trigger it.
    ASSERT_TRUE(waitFor([&] { return model().publishCount() == start + 2; }));
    // The trailing one opened a new window: a change right after it waits again.
    manager().onChange();
    EXPECT_EQ(model().publishCount(), start + 2);
    clock.advance(200ms);
    ASSERT_TRUE(waitFor([&] { return model().publishCount() == start + 3; }));
    // The condition is never true, so this just runs the event loop for 300 ms, longer than a
    // window, to let a surplus publication show itself.
    waitFor([] { return false; }, 300ms);
    EXPECT_EQ(model().publishCount(), start + 3);
}

// The selection is a row index, so it has to be pulled back when rows disappear, and the settings
// of the row it lands on must be loaded anew.
TEST_F(ExtensionsModelTest, AShrinkingListMovesTheSelectionToTheLastRowAndLoadsIt)
{
    // Each extension has its own name as the default of the same key, so the value of "word" tells
    // whose settings are loaded.
    for (const char* name : {"a1", "a2", "a3", "a4", "a5"})
        writeExtension(name, "", std::string(R"([{"key":"word","type":"string","label":"Wort","default":")") + name + "\"}]");
    model().select(4);
    ASSERT_TRUE(waitForStored("word", "a5"));

    fs::remove_all(catalog / "a4");
    fs::remove_all(catalog / "a5");
    clock.advance(1s);
    manager().rescan();
    // Three rows are left, with indexes 0 to 2, so the selected 4 becomes 2.
    ASSERT_TRUE(waitFor([&] { return model().selected() == 2; }));
    EXPECT_TRUE(waitForStored("word", "a3"));

    for (const char* name : {"a1", "a2", "a3"})
        fs::remove_all(catalog / name);
    clock.advance(1s);
    manager().rescan();
    ASSERT_TRUE(manager().found().isEmpty());
    model().publish();
    // An empty list has no last row to move to. The index stays at 2 and even select(0) leaves it
    // alone, so whether something is selected must be asked of selectedExtension(), not read from
    // the index.
    model().select(0);
    EXPECT_EQ(model().selected(), 2);
    EXPECT_EQ(model().selectedExtension(), std::nullopt);
}

TEST_F(ExtensionsModelTest, ArrowsStopAtTheEndsAndModifiedKeysAreNotTheOverlays)
{
    writeExtension("one");
    writeExtension("two");
    model();
    // A key counts as handled even when the selection cannot move: Up on row 0 returns true and
    // stays at 0. With two rows the two Downs below go to 1 and stay there.
    EXPECT_TRUE(model().handleKey(up));
    EXPECT_EQ(model().selected(), 0);
    EXPECT_TRUE(model().handleKey(down));
    EXPECT_TRUE(model().handleKey(down));
    EXPECT_EQ(model().selected(), 1);
    EXPECT_TRUE(model().handleKey(typed(u'l')));
    EXPECT_TRUE(model().showLog());
    // A character without a meaning here returns false, which leaves the key to others.
    EXPECT_FALSE(model().handleKey(typed(u'x')));

    // One key press as Qt reports it and the overlay key it should become; nullopt means the press
    // is not for the overlay.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<Key> expected;
    };
    // The keypad flag does not get in the way of an arrow, while Ctrl, Shift, Alt and Meta each
    // rule the key out. Shift pressed alone has no text and gives nothing either.
    const Case cases[] = {
        {Qt::Key_Down, Qt::NoModifier, {}, down},
        {Qt::Key_Up, Qt::KeypadModifier, {}, up},
        {Qt::Key_R, Qt::NoModifier, "r", typed(u'r')},
        {Qt::Key_Space, Qt::NoModifier, " ", typed(u' ')},
        {Qt::Key_R, Qt::ControlModifier, "\x12", std::nullopt},
        {Qt::Key_R, Qt::ShiftModifier, "R", std::nullopt},
        {Qt::Key_Down, Qt::AltModifier, {}, std::nullopt},
        {Qt::Key_L, Qt::MetaModifier, "l", std::nullopt},
        {Qt::Key_Shift, Qt::ShiftModifier, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(ExtensionsModel::keyEquivalent(event), c.expected) << c.key << " " << c.modifiers.toInt();
    }
}

// Follows one name through the question, its cancelling, its confirmation, and switching off and
// on again. The enabled and the acknowledged names are two separate stored lists.
TEST_F(ExtensionsModelTest, SwitchingOnAsksOncePerNameAndAProblemOnlyBeeps)
{
    writeExtension("broken", "");  // no init.lua
    writeExtension("clock");
    model();
    // "broken" is the first row and therefore the selected one, so the Space below acts on it.
    ASSERT_TRUE(manager().found()[0].problem);

    EXPECT_TRUE(model().handleKey(typed(u' ')));
    // Space is still handled for an extension with a problem, but it neither asks nor stores
    // anything.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(model().confirmEnable(), std::nullopt);

    model().select(1);
    model().handleKey(typed(u' '));
    ASSERT_TRUE(model().confirmEnable());
    EXPECT_EQ(model().confirmEnable()->name, "clock");
    // The question is held by the model alone. Nothing is stored while it is open, and cancelling
    // stores nothing either.
    EXPECT_TRUE(store.value("extensions.enabled").toStringList().isEmpty());
    model().cancelConfirm();
    EXPECT_TRUE(store.value("extensions.enabled").toStringList().isEmpty());

    model().handleKey(typed(u' '));
    // Confirming writes the name to both lists and closes the question; the manager then starts
    // the extension.
    model().enableConfirmed();
    EXPECT_EQ(model().confirmEnable(), std::nullopt);
    EXPECT_EQ(store.value("extensions.enabled").toStringList(), QStringList{"clock"});
    EXPECT_EQ(store.value("extensions.acknowledged").toStringList(), QStringList{"clock"});
    ASSERT_TRUE(runs("clock"));

    // Switching off empties the enabled list but keeps the name acknowledged, which is why the
    // next Space switches on without asking.
    model().handleKey(typed(u' '));
    EXPECT_TRUE(store.value("extensions.enabled").toStringList().isEmpty());
    model().handleKey(typed(u' '));
    EXPECT_EQ(model().confirmEnable(), std::nullopt) << "a name is confirmed once";
    EXPECT_EQ(store.value("extensions.enabled").toStringList(), QStringList{"clock"});
    EXPECT_EQ(store.value("extensions.acknowledged").toStringList(), QStringList{"clock"});
    EXPECT_EQ(beeps, 1);
}

TEST_F(ExtensionsModelTest, ClosingTheOverlayDropsAPendingConfirmation)
{
    writeExtension("clock");
    // A plain widget stands in for the overlay's window.
    QWidget window;
    model().setWindow(&window);
    model().toggle(manager().found()[0]);
    ASSERT_TRUE(model().confirmEnable());
    model().setWindow(nullptr);
    EXPECT_EQ(model().confirmEnable(), std::nullopt);
    // With the question gone there is nothing to confirm, so a late call must not enable the
    // extension.
    model().enableConfirmed();
    EXPECT_TRUE(store.value("extensions.enabled").toStringList().isEmpty());
}

TEST_F(ExtensionsModelTest, ReloadKeyRestartsAFailedExtensionAndBeepsForOneSwitchedOff)
{
    // The script logs "try" before it fails, so the number of such lines counts its starts.
    writeExtension("crash", "quenmar.log('try')\nerror('kaputt')\n");
    writeExtension("idle");
    enable({"crash"});
    ASSERT_TRUE(reaches("crash", [](const ExtensionState& s) { return s.is<ExtensionState::Failed>(); }));
    const auto tries = [&] { return log("crash").count("try"); };
    // Compared with the count at this point, not with a fixed number, so earlier starts do not
    // matter.
    const qsizetype before = tries();

    // The capital letter, as Caps Lock gives it without a Shift flag, reloads as well.
    EXPECT_TRUE(model().handleKey(typed(u'R')));
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(waitFor([&] { return tries() > before; }, 30s));

    model().select(1);
    // The key is handled, but an extension that is switched off is not started by a reload: there
    // is a beep and it stays off.
    EXPECT_TRUE(model().handleKey(typed(u'r')));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(manager().state("idle").is<ExtensionState::Off>());
}

TEST_F(ExtensionsModelTest, SecretsAreOnlyCountedAndASavedSettingRestartsTheExtension)
{
    SessionBus bus(home.root());
    // The keyring has to be running before a secret is saved below.
    bus.startKeyring();
    // The script logs its setting once per start, so a new line with another word shows that it
    // was restarted with the new value.
    writeExtension("clock", "quenmar.log('word ' .. tostring(quenmar.config.word))\n",
                   R"([{"key":"word","type":"string","label":"Wort","default":"alt"},
                       {"key":"token","type":"secret","label":"Token"},
                       {"key":"other","type":"secret","label":"Anderes"}])");
    enable({"clock"});
    ASSERT_TRUE(runs("clock"));
    await(model().saveSetting(manager().found()[0], "token", "geheim"));
    // Of a secret the model keeps only the key, never the value. "other" was not saved and is
    // missing from the set, and stored() holds just the plain setting with its default.
    EXPECT_EQ(model().secretsSet(), QSet<QString>{"token"});
    EXPECT_EQ(model().stored(), (std::map<QString, JSONValue>{{"word", "alt"}}));

    await(model().saveSetting(manager().found()[0], "word", "neu"));
    EXPECT_TRUE(waitFor([&] { return log("clock").contains("word neu"); }, 30s));
    EXPECT_EQ(model().stored(), (std::map<QString, JSONValue>{{"word", "neu"}}));
}

// Both extensions have the same key, so an answer for the first would pass as a value of the
// second if the model did not check whom it was for.
TEST_F(ExtensionsModelTest, ALateAnswerForAnotherSelectionIsDropped)
{
    writeExtension("one", "", R"([{"key":"word","type":"string","label":"Wort","default":"eins"}])");
    writeExtension("two", "", R"([{"key":"word","type":"string","label":"Wort","default":"zwei"}])");
    // Begun for row 0 and deliberately not awaited until the selection has moved to row 1.
    QFuture<void> late = model().loadStored();
    model().select(1);
    bool sawOne = false;
    // Looks at the values on every change from here on, because a wrong value that is soon
    // overwritten would escape a check at the end.
    QObject::connect(&model(), &ExtensionsModel::changed, [&] {
        const auto it = model().stored().find("word");
        sawOne = sawOne || (it != model().stored().end() && it->second == JSONValue("eins"));
    });
    await(late);
    EXPECT_TRUE(waitForStored("word", "zwei"));
    EXPECT_FALSE(sawOne);
}

// A search belongs to the query it was started with. An answer that arrives after the query was
// edited must not replace the results, but it must still end the search.
TEST_F(ExtensionsModelTest, ASearchAnswerForAnEditedQueryIsDropped)
{
    const QList<RemoteExtension> first{{"ann", "tiles", "", 3, {}}};
    model().setQuery("til");
    QFuture<void> done = model().search();
    ASSERT_EQ(searches, QStringList{"til"});
    answer(*searchAnswers[0], SearchOutcome(first));
    // The future of search() ends once the model has dealt with the answer, so the results can be
    // checked after it.
    await(done);
    EXPECT_EQ(model().results(), first);

    done = model().search();
    EXPECT_TRUE(model().searching());
    // The open search is for "til", the query now says "tiles". Its empty answer would clear the
    // list if it were accepted.
    model().setQuery("tiles");
    answer(*searchAnswers[1], SearchOutcome(QList<RemoteExtension>{}));
    await(done);
    EXPECT_EQ(model().results(), first);
    // A dropped answer still clears the searching state; otherwise the overlay would look busy
    // forever.
    EXPECT_FALSE(model().searching());

    done = model().search();
    answer(*searchAnswers[2], SearchOutcome(std::unexpected(InstallError{InstallError::Kind::system, "kein Netz"})));
    await(done);
    ASSERT_TRUE(model().storeError());
    EXPECT_TRUE(model().storeError()->startsWith("Suche fehlgeschlagen: ")) << model().storeError()->toStdString();
    EXPECT_TRUE(model().storeError()->contains("kein Netz"));
    // A failure sets the error text and keeps the last good results.
    EXPECT_EQ(model().results(), first);
}

TEST_F(ExtensionsModelTest, AFailedInstallationShowsItsErrorAndRecordsNoOrigin)
{
    // An origin recorded earlier shows that a failure neither adds an entry nor loses the existing
    // one.
    store.setValue("extensions.origins", QVariantMap{{"old", "ann/old"}});
    QFuture<void> done = model().install({"ann", "tiles", "", 3, {}});
    // A running installation is listed by owner and repository, from the call until its answer has
    // been handled.
    EXPECT_TRUE(model().installing().contains("ann/tiles"));
    answer(*installAnswers[0], InstallOutcome(std::unexpected(InstallError{InstallError::Kind::download, {}})));
    await(done);
    ASSERT_TRUE(model().storeError());
    EXPECT_TRUE(model().storeError()->startsWith("Installieren fehlgeschlagen: ")) << model().storeError()->toStdString();
    EXPECT_TRUE(model().installing().isEmpty());
    EXPECT_EQ(Settings::extensionOrigins(), (QMap<QString, QString>{{"old", "ann/old"}}));
}

TEST_F(ExtensionsModelTest, ANewInstallationIsRecordedListedAndLeftOff)
{
    // Switched on from a copy the user deleted by hand.
    enable({"kacheln"});
    model();
    // Two repositories with the same name but different owners run side by side and must be told
    // apart.
    QFuture<void> a = model().install({"ann", "tiles", "", 3, {}});
    QFuture<void> b = model().install({"bob", "tiles", "", 1, {}});
    EXPECT_EQ(model().installing(), (QSet<QString>{"ann/tiles", "bob/tiles"}));
    // The install effect only records the call, so the test itself puts down the folder an
    // installation would leave. It is named "kacheln" while the repository is "tiles".
    writeExtension("kacheln");
    answer(*installAnswers[0], InstallOutcome(GitHubExtensions::Installed{"kacheln", false}));
    await(a);
    EXPECT_EQ(model().installing(), QSet<QString>{"bob/tiles"});
    // The origin is stored under the installed name and points to the repository, which lets a
    // later search hit find its folder.
    EXPECT_EQ(Settings::extensionOrigins(), (QMap<QString, QString>{{"kacheln", "ann/tiles"}}));
    // The old entry is removed from the enabled list. Left there, it would start newly downloaded
    // code without a question.
    EXPECT_TRUE(store.value("extensions.enabled").toStringList().isEmpty());
    ASSERT_EQ(manager().found().size(), 1);
    EXPECT_TRUE(manager().state("kacheln").is<ExtensionState::Off>());
    // Ends the second installation too, so that no future is still open when the test finishes.
    answer(*installAnswers[1], InstallOutcome(std::unexpected(InstallError{InstallError::Kind::download, {}})));
    await(b);
}

// A recorded origin is looked at first, and then the folder it names must exist. Only a repository
// without a record is matched by its own name.
TEST_F(ExtensionsModelTest, AHitCountsAsInstalledByItsOriginElseByItsRepositoryName)
{
    writeExtension("kacheln");
    writeExtension("tiles");
    store.setValue("extensions.origins", QVariantMap{{"kacheln", "ann/tiles"}, {"gone", "cid/gone"}});
    model();
    struct Case {
        RemoteExtension hit;
        bool installed;
    };
    const Case cases[] = {
        {{"ann", "tiles", "", 0, {}}, true},   // under its manifest's name
        {{"bob", "tiles", "", 0, {}}, true},   // a folder named like the repository
        {{"cid", "gone", "", 0, {}}, false},   // recorded, but its folder went
        {{"dan", "other", "", 0, {}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model().isInstalled(c.hit), c.installed) << c.hit.id().toStdString();

    fs::remove_all(catalog / "kacheln");
    clock.advance(1s);
    manager().rescan();
    // A folder "tiles" still exists, yet ann/tiles is recorded as "kacheln", whose folder is gone.
    // Falling back to the name would wrongly count someone else's folder.
    EXPECT_FALSE(model().isInstalled({"ann", "tiles", "", 0, {}})) << "the origin decides, not the repository's name";
}

TEST_F(ExtensionsModelTest, OpeningTheFolderMakesItFirst)
{
    // No extension was written here, so the test has not created the folder itself.
    model().openFolder();
    EXPECT_TRUE(fs::is_directory(catalog));
    EXPECT_EQ(shownFolders, QStringList{QString::fromStdString(catalog.string())});
}

}  // namespace
