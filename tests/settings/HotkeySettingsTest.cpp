// The two shortcut pages: which actions each lists, the search over titles,
// help and keys, and the rows' key cap and "Standard" button against the
// store and the recorder.
#include "settings/HotkeyRow.h"
#include "settings/HotkeySettings.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsTable.h"
#include "ui/ColorTheme.h"
#include "ui/ListFilter.h"
#include "ui/TextSearch.h"

#include "SettingsFixture.h"
#include "support/QtPrint.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using namespace quenmar;

namespace {

using Part = HotkeySettings::Part;

// Both pages share one model and one filter, so a search or a recording started through one page
// can be observed on the other.
class HotkeySettingsTest : public test::SettingsFixture {
protected:
    HotkeySettingsTest()
    {
        // An empty function keeps key presses silent during the tests.
        model.beep = [] {};
        filter.open();
        navigation.setFilter(&filter);
        tiles.setFilter(&filter);
    }

    static QList<HotkeyAction> shownActions(const HotkeySettings& page)
    {
        QList<HotkeyAction> shown;
        for (QWidget* row : page.table().rows()) {
            // Asks for the row's own hidden flag. The pages are not shown on screen here, so
            // isVisible() would be false for every row.
            if (!row->isHidden())
                shown.append(static_cast<HotkeyRow*>(row)->action());
        }
        return shown;
    }
    bool press(int key, Qt::KeyboardModifiers mods, const QString& text)
    {
        // The event goes straight to the recorder, so neither focus nor a window is needed. The
        // result tells whether the recorder took the key.
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        return model.recordKey(event);
    }
    // Reads the effective binding rather than the text of a row. An action whose key was taken
    // away reads as an empty Hotkey.
    static Hotkey bound(HotkeyAction action) { return Hotkey::currentBindings().at(action); }
    // Runs the after-change steps queued so far.
    void settleTo(int revision)
    {
        ASSERT_TRUE(test::waitFor([&] { return model.revision() == revision; }));
    }

    // The model and the filter are declared before the pages that use them, so they are built
    // first and destroyed last.
    SettingsModel model;
    ListFilter filter;
    HotkeySettings navigation{model, Part::navigation};
    HotkeySettings tiles{model, Part::tiles};
};

TEST_F(HotkeySettingsTest, ThePartsDivideEveryActionInTheirOrder)
{
    const QList<HotkeyAction> moves = HotkeySettings::actions(Part::navigation);
    const QList<HotkeyAction> rest = HotkeySettings::actions(Part::tiles);
    // Fatal, because the fixed indexes below need lists of this length. The nine focus actions
    // fill the places 10 to 18.
    ASSERT_EQ(moves.size(), 22);
    ASSERT_EQ(rest.size(), 25);
    EXPECT_EQ(moves[9], HotkeyAction::nextWaiting);
    EXPECT_EQ(moves[10], HotkeyAction::focus1);
    EXPECT_EQ(moves[18], HotkeyAction::focus9);
    EXPECT_EQ(moves[21], HotkeyAction::focusRightSidebar);
    EXPECT_EQ(rest.first(), HotkeyAction::swapLeft);
    EXPECT_EQ(rest[18], HotkeyAction::toggleRightSidebar);
    EXPECT_EQ(rest.last(), HotkeyAction::restart);
    // Comparing two booleans for inequality means exactly one is true: each action belongs to one
    // part, none to both and none to neither. A new action left out of the lists fails here by
    // name.
    for (HotkeyAction action : HotkeyAction::allCases())
        EXPECT_NE(moves.contains(action), rest.contains(action)) << action.rawValue().toStdString();

    ASSERT_NE(navigation.heading(), nullptr);
    EXPECT_EQ(tiles.heading(), nullptr);
    EXPECT_EQ(tiles.partLabel()->text(), QStringLiteral("KACHELN VERWALTEN"));
}

TEST_F(HotkeySettingsTest, SearchShowsAWholePartByItsTitleElseMatchingActions)
{
    // The word occurs in the title "KACHELN VERWALTEN", so the tiles part stays whole with 25
    // hits. The other part is matched action by action and keeps those whose title or help holds
    // the word.
    filter.setQuery(QStringLiteral("kachel"));
    EXPECT_EQ(shownActions(tiles).size(), 25);
    EXPECT_EQ(tiles.hits(), 25);
    const QList<HotkeyAction> moves = shownActions(navigation);
    EXPECT_LT(moves.size(), 22);
    for (HotkeyAction action : moves) {
        const QString text = action.title() + u' ' + action.help();
        EXPECT_TRUE(text.contains(QStringLiteral("kachel"), Qt::CaseInsensitive)) << text.toStdString();
    }
    EXPECT_EQ(navigation.hits(), moves.size());
    EXPECT_EQ(navigation.hiddenBySearch(), moves.isEmpty());

    // Case, surrounding blanks and the line break do not count. The word brings up both parts
    // whole, 22 + 25 = 47.
    filter.setQuery(QStringLiteral("  TASTENKÜRZEL\n"));
    EXPECT_EQ(navigation.hits() + tiles.hits(), 47);

    filter.setQuery(QStringLiteral("qqxyzzy"));
    EXPECT_TRUE(navigation.hiddenBySearch());
    EXPECT_TRUE(tiles.hiddenBySearch());
    EXPECT_EQ(navigation.hits() + tiles.hits(), 0);

    // The query text is still set, but a closed filter does not apply it: all rows return, and
    // with no search running there are no hits to report.
    filter.setOpen(false);
    EXPECT_EQ(shownActions(navigation).size(), 22);
    EXPECT_EQ(navigation.hits(), 0);
    EXPECT_FALSE(navigation.hiddenBySearch());
}

TEST_F(HotkeySettingsTest, KeysAreSearchedByTheirLinuxNames)
{
    // The tiles part shows whole here: "verwalten" holds the word.
    filter.setQuery(QStringLiteral("alt"));
    EXPECT_EQ(shownActions(tiles).size(), 25);
    const QList<HotkeyAction> found = shownActions(navigation);
    ASSERT_FALSE(found.isEmpty());
    for (HotkeyAction action : HotkeySettings::actions(Part::navigation)) {
        // Actions with "alt" in their title or help are found whatever their key, so they prove
        // nothing and are left out. For the others, being found must coincide with having the
        // option modifier, which is searched as "alt".
        if (!matchesEveryWord(action.title() + u' ' + action.help(), {QStringLiteral("alt")}))
            EXPECT_EQ(found.contains(action), bool(bound(action).mods & Hotkey::option)) << action.rawValue().toStdString();
    }
}

TEST_F(HotkeySettingsTest, UnboundShowsADashAndStandardRestoresTheDefault)
{
    HotkeyRow& zoom = *tiles.rowFor(HotkeyAction::zoom);
    const Hotkey standard = HotkeyAction(HotkeyAction::zoom).defaultHotkey();
    EXPECT_TRUE(zoom.standardButton()->isHidden());
    EXPECT_EQ(zoom.capLabel()->text(), Hotkey::displayString(standard.mods, standard.key));
    EXPECT_EQ(zoom.standardButton()->toolTip(),
              QStringLiteral("Zurück auf ") + Hotkey::displayString(standard.mods, standard.key));

    model.startRecording(HotkeyAction::zoom);
    // Backspace alone does not become the shortcut but unbinds the action. This is stored as an
    // entry for zoom, since a missing entry means the default.
    EXPECT_TRUE(press(Qt::Key_Backspace, Qt::NoModifier, {}));
    settleTo(1);
    EXPECT_EQ(zoom.capLabel()->text(), QStringLiteral("–"));
    EXPECT_FALSE(zoom.standardButton()->isHidden());
    EXPECT_TRUE(stored("hotkeys").toMap().contains(QStringLiteral("zoom")));

    zoom.standardButton()->click();
    EXPECT_EQ(bound(HotkeyAction::zoom), standard);
    // Going back to the default removes the entry instead of writing the default key.
    EXPECT_FALSE(stored("hotkeys").toMap().contains(QStringLiteral("zoom")));
    settleTo(2);
    EXPECT_TRUE(zoom.standardButton()->isHidden());
}

TEST_F(HotkeySettingsTest, TheKeyCapStartsAndEndsARecording)
{
    HotkeyRow& zoom = *tiles.rowFor(HotkeyAction::zoom);
    HotkeyRow& left = *navigation.rowFor(HotkeyAction::focusLeft);
    model.startRecording(HotkeyAction::focusLeft);
    // Gives the action a key other than its default, so its "Standard" button is visible.
    // Otherwise the test could not tell that recording hides it.
    ASSERT_TRUE(press(Qt::Key_F8, Qt::NoModifier, {}));
    settleTo(1);
    ASSERT_FALSE(left.standardButton()->isHidden());

    left.keyCap()->click();
    EXPECT_EQ(model.recording(), HotkeyAction::focusLeft);
    EXPECT_EQ(left.capLabel()->text(), QStringLiteral("Tasten drücken …"));
    EXPECT_EQ(left.capLabel()->palette().color(QPalette::WindowText), ColorTheme::current().accentText);
    EXPECT_TRUE(left.standardButton()->isHidden());
    // Only one key cap records.
    zoom.keyCap()->click();
    EXPECT_EQ(model.recording(), HotkeyAction::zoom);
    EXPECT_NE(left.capLabel()->text(), QStringLiteral("Tasten drücken …"));
    EXPECT_FALSE(left.standardButton()->isHidden());
    // A second click on the recording cap ends the recording without a key, and the binding stays
    // as it was.
    zoom.keyCap()->click();
    EXPECT_FALSE(model.recording());
    EXPECT_EQ(bound(HotkeyAction::zoom), HotkeyAction(HotkeyAction::zoom).defaultHotkey());
}

TEST_F(HotkeySettingsTest, AnActionWithoutADefaultShowsAnEmptyCapUntilBound)
{
    HotkeyRow& restart = *tiles.rowFor(HotkeyAction::restart);
    // With no default, being unbound is the normal state and shows an empty cap. The dash marks an
    // action that has lost the default it would otherwise have.
    EXPECT_EQ(restart.capLabel()->text(), QString());
    EXPECT_TRUE(restart.standardButton()->isHidden());
    model.startRecording(HotkeyAction::restart);
    press(Qt::Key_F7, Qt::NoModifier, {});
    settleTo(1);
    EXPECT_EQ(restart.capLabel()->text(), Hotkey::displayString(0, QStringLiteral("F7")));
    EXPECT_FALSE(restart.standardButton()->isHidden());
    restart.standardButton()->click();
    settleTo(2);
    EXPECT_EQ(restart.capLabel()->text(), QString());
    EXPECT_TRUE(restart.standardButton()->isHidden());
}

TEST_F(HotkeySettingsTest, StandardTakesItsKeyBackFromTheActionThatRecordedIt)
{
    const Hotkey next = HotkeyAction(HotkeyAction::nextSession).defaultHotkey();
    model.startRecording(HotkeyAction::zoom);
    // Alt+N is the default of nextSession, so recording it for zoom changes two actions: one loses
    // the key and one gains it. That makes the revision 2.
    ASSERT_TRUE(press(Qt::Key_N, Qt::AltModifier, QStringLiteral("n")));
    ASSERT_EQ(bound(HotkeyAction::zoom), next);
    settleTo(2);

    navigation.rowFor(HotkeyAction::nextSession)->standardButton()->click();
    EXPECT_EQ(bound(HotkeyAction::nextSession), next);
    // Zoom does not fall back to its own default when the key is taken from it; it stays unbound.
    EXPECT_TRUE(bound(HotkeyAction::zoom).isEmpty());
    // One step for the holder, one for the restored action.
    settleTo(4);
    EXPECT_EQ(tiles.rowFor(HotkeyAction::zoom)->capLabel()->text(), QStringLiteral("–"));
}

}  // namespace
