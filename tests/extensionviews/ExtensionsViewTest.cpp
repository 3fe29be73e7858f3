// The extensions overlay and its detail pane, offscreen, over the real
// manager and settings store.
#include "ExtensionsFixture.h"

#include "extensionviews/ChoiceMenu.h"
#include "extensionviews/ExtensionDetail.h"
#include "extensionviews/ExtensionRow.h"
#include "extensionviews/ExtensionsView.h"
#include "extensionviews/SettingField.h"
#include "extensionviews/StoreRow.h"
#include "model/Hotkey.h"
#include "model/HotkeyAction.h"
#include "support/AwaitFuture.h"
#include "support/QtPrint.h"
#include "support/SessionBus.h"
#include "ui/ColorTheme.h"
#include "ui/InstrumentKeyStyle.h"
#include "ui/SmallSpinner.h"
#include "ui/ToggleSwitch.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quenmar;
using namespace quenmar::test;
using namespace std::chrono_literals;

namespace {

// Puts the real overlay over the fixture's model. Like the manager and the model it is built on
// first use, so a test prepares its extensions and settings before calling view().
class ExtensionsViewTest : public ExtensionsFixture {
protected:
    ExtensionsView& view()
    {
        // Also rebuilds the overlay after m_view.reset(), which is how tests close and reopen it
        // over the same model.
        if (!m_view) {
            m_view = std::make_unique<ExtensionsView>(model());
            m_view->resize(760, 900);
            m_view->show();
            // The window is made active by hand, since focus and typed keys depend on it.
            QApplication::setActiveWindow(m_view.get());
            model().setWindow(m_view.get());
        }
        return *m_view;
    }
    // The pane's field of one setting.
    SettingField* field(const QString& key)
    {
        // Null without a pane, and also for settings shown by another control, such as a switch or
        // a choice.
        return view().detail() ? qobject_cast<SettingField*>(view().detail()->control(key)) : nullptr;
    }
    // A nullopt waits for the key to be absent. That is true at once if it was never stored, so a
    // check that nothing gets written needs a pause before it.
    bool storedIs(const QString& key, const std::optional<JSONValue>& value)
    {
        return waitFor([&] {
            const auto it = model().stored().find(key);
            return value ? it != model().stored().end() && it->second == *value : it == model().stored().end();
        });
    }
    void awaitLoaded()
    {
        // The overlay comes first, so its pane is there to take the values when loading ends.
        view();
        await(model().loadStored());
    }
    void typeAndReturn(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        // Typing "x" and deleting it makes the field count as edited even when text is empty, as
        // keyClicks with an empty text sends no key at all.
        QTest::keyClicks(edit, "x");
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    std::unique_ptr<ExtensionsView> m_view;
    // The overlay must go while the model it shows still exists; the base class removes that
    // afterwards.
    ~ExtensionsViewTest() override { m_view.reset(); }
};

TEST_F(ExtensionsViewTest, WithoutExtensionsTheListSaysHowToGetOneAndThereIsNoPane)
{
    view();
    // Visibility is asked relative to the overlay, so it does not depend on whether the window
    // itself is on screen.
    EXPECT_TRUE(view().emptyText()->isVisibleTo(&view()));
    EXPECT_EQ(view().detail(), nullptr);
    EXPECT_EQ(view().confirmation(), nullptr);
}

TEST_F(ExtensionsViewTest, RowsAfterTheFirstHaveASeparatorAndTheSelectedOneAPane)
{
    for (const char* name : {"a", "b", "c"})
        writeExtension(name);
    view();
    EXPECT_FALSE(view().emptyText()->isVisibleTo(&view()));
    EXPECT_FALSE(view().hasSeparatorAbove("a"));
    EXPECT_TRUE(view().hasSeparatorAbove("b"));
    EXPECT_TRUE(view().hasSeparatorAbove("c"));
    ASSERT_NE(view().detail(), nullptr);
    EXPECT_EQ(view().detail()->extension().name, "a");

    // A click selects by row: "c" is index 2, "a" loses its mark, and the pane changes to the new
    // extension.
    QTest::mouseClick(view().row("c"), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(model().selected(), 2);
    EXPECT_TRUE(view().row("c")->isSelected());
    EXPECT_FALSE(view().row("a")->isSelected());
    EXPECT_EQ(view().detail()->extension().name, "c");
}

TEST_F(ExtensionsViewTest, AProblemRowHasAGreySwitchARedDotAndItsErrorText)
{
    writeExtension("broken", "");
    ExtensionRow* row = view().row("broken");
    ASSERT_NE(row, nullptr);
    // Colours are compared with the current theme rather than with fixed values, so the test holds
    // for whichever theme is in use.
    const ColorTheme theme = ColorTheme::current();
    EXPECT_FALSE(row->toggle()->isEnabled());
    EXPECT_EQ(row->currentDotColor(), theme.error);
    EXPECT_EQ(row->stateLine()->text(), "init.lua fehlt");
    EXPECT_EQ(row->stateLine()->palette().color(QPalette::WindowText), theme.errorText);
    // The switch is disabled, so a click must neither check it nor lead to a question.
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    EXPECT_FALSE(row->toggle()->isChecked());
    EXPECT_EQ(model().confirmEnable(), std::nullopt);
}

TEST_F(ExtensionsViewTest, TheDotFollowsTheRunState)
{
    const ColorTheme theme = ColorTheme::current();
    struct Case {
        ExtensionState state;
        bool problem;
        QColor color;
    };
    // A problem is tried with Off, where it turns the muted dot into the error colour. Starting
    // and reloading share the waiting colour.
    const Case cases[] = {
        {{ExtensionState::Off{}}, false, theme.muted},     {{ExtensionState::Off{}}, true, theme.error},
        {{ExtensionState::Starting{}}, false, theme.waiting}, {{ExtensionState::Reloading{}}, false, theme.waiting},
        {{ExtensionState::Running{}}, false, theme.idle},   {{ExtensionState::Failed{u"x"_qs}}, false, theme.error},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtensionRow::dotColor(c.state, c.problem, theme), c.color) << c.state.label().toStdString();
}

TEST_F(ExtensionsViewTest, TheSwitchAsksFirstAndTheAnswerGoesAwayWithTheOverlay)
{
    writeFile(catalog / "clock" / "quenmar.json",
              R"({"name":"clock","version":"1","apiVersion":1,"permissions":["Netzwerk","Dateien"],"settings":[]})");
    writeFile(catalog / "clock" / "init.lua", "quenmar.log('up')\n");
    // The click only asks the model. The switch shows the stored state and so stays off until the
    // question is answered.
    QTest::mouseClick(view().row("clock")->toggle(), Qt::LeftButton);
    EXPECT_FALSE(view().row("clock")->toggle()->isChecked()) << "nothing is switched before the answer";
    ASSERT_NE(view().confirmation(), nullptr);
    QStringList texts;
    // The labels come in the order of the confirmation's children, so the comparison below checks
    // their order as well as their wording.
    for (const QLabel* label : view().confirmation()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{"clock läuft ohne Sandbox und darf auf Dateien, Netzwerk und Programme zugreifen. "
                                  "Wirklich einschalten?",
                                  "Angegebene Rechte: Netzwerk, Dateien (nicht erzwungen)"}));
    EXPECT_EQ(view().row("clock")->permissions()->text(), "Rechte: Netzwerk, Dateien");

    // The presenter clears the window as the overlay closes.
    model().setWindow(nullptr);
    // The new overlay reads the same model, so an answer still pending there would show up again.
    // It does not, because clearing the window dropped it.
    m_view.reset();
    EXPECT_EQ(view().confirmation(), nullptr);

    // The question comes back, since the first one was never confirmed and the name is not yet
    // acknowledged.
    QTest::mouseClick(view().row("clock")->toggle(), Qt::LeftButton);
    ASSERT_NE(view().confirmation(), nullptr);
    const auto buttons = view().confirmation()->findChildren<InstrumentKeyStyle*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Einschalten");
    // Confirming closes the question and checks the switch within the same click, without waiting
    // for the extension to run.
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(view().confirmation(), nullptr);
    EXPECT_TRUE(view().row("clock")->toggle()->isChecked());
}

TEST_F(ExtensionsViewTest, EachInstallingHitShowsItsOwnSpinnerAndTheOthersTheirButton)
{
    // This folder makes ann/tiles count as installed by its repository name, so its button offers
    // an update.
    writeExtension("tiles");
    view();
    // An empty query is searched as well, so no text has to be typed first.
    model().search();
    answer(*searchAnswers[0], SearchOutcome(QList<RemoteExtension>{
                                  {"ann", "tiles", "Kacheln", 3, {}}, {"bob", "notes", "", 1, {}}, {"cid", "git", "", 0, {}}}));
    ASSERT_TRUE(waitFor([&] { return view().storeRow("cid/git") != nullptr; }));
    // The order of the clicks fixes the indexes: installAnswers[0] belongs to bob/notes and
    // installAnswers[1] to cid/git.
    QTest::mouseClick(view().storeRow("bob/notes")->button(), Qt::LeftButton);
    QTest::mouseClick(view().storeRow("cid/git")->button(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return model().installing().size() == 2; }));
    for (const char* id : {"bob/notes", "cid/git"}) {
        EXPECT_TRUE(view().storeRow(id)->spinner()->isVisibleTo(&view())) << id;
        EXPECT_FALSE(view().storeRow(id)->button()->isVisibleTo(&view())) << id;
    }
    EXPECT_TRUE(view().storeRow("ann/tiles")->button()->isVisibleTo(&view()));
    EXPECT_EQ(view().storeRow("ann/tiles")->button()->text(), "Aktualisieren");

    // The second installation fails while the first is still running. Only cid/git may get its
    // button back; bob/notes keeps its spinner.
    answer(*installAnswers[1], InstallOutcome(std::unexpected(InstallError{InstallError::Kind::download, {}})));
    ASSERT_TRUE(waitFor([&] { return view().storeError()->isVisibleTo(&view()); }));
    EXPECT_TRUE(view().storeError()->text().startsWith("Installieren fehlgeschlagen: "));
    EXPECT_TRUE(view().storeRow("bob/notes")->spinner()->isVisibleTo(&view()));
    EXPECT_EQ(view().storeRow("cid/git")->button()->text(), "Installieren");
    // Finishes the remaining installation, so its promise is not left open at the end.
    answer(*installAnswers[0], InstallOutcome(std::unexpected(InstallError{InstallError::Kind::download, {}})));
}

TEST_F(ExtensionsViewTest, TheKeyHintEndsWithTheCloseHintOfItsHotkey)
{
    // Only the beginning is compared, because the rest depends on the hotkey that is set.
    EXPECT_TRUE(view().keyHint()->text().startsWith("↑↓ wählen · Leertaste an/aus · R neu laden · L Log · Esc oder "));
    m_view.reset();
    auto bindings = Hotkey::currentBindings();
    // An empty hotkey takes the action's key away. The hint then names Esc alone, without "oder",
    // which is read from a newly built overlay.
    bindings[HotkeyAction::Case::showExtensions] = Hotkey{};
    Hotkey::saveBindings(bindings);
    EXPECT_EQ(view().keyHint()->text(), "↑↓ wählen · Leertaste an/aus · R neu laden · L Log · Esc schließt");
}

TEST_F(ExtensionsViewTest, TypedKeysStayInTheSearchField)
{
    writeExtension("a");
    writeExtension("b");
    QLineEdit* search = view().searchField();
    search->setFocus();
    // The text contains R, L and Space, which reload, show the log and switch an extension when
    // the overlay gets them. Here they must end up as text only.
    QTest::keyClicks(search, "rl j");
    EXPECT_EQ(search->text(), "rl j");
    EXPECT_EQ(model().query(), "rl j");
    EXPECT_FALSE(model().showLog());
    EXPECT_EQ(model().selected(), 0);
    // The model knows that a text field has the focus, so keys can be left to that field.
    EXPECT_TRUE(model().isEditingText());
}

TEST_F(ExtensionsViewTest, AnExtensionWithoutSettingsHasNoFormAndItsLogFollowsTheHeader)
{
    writeExtension("plain");
    model().setShowLog(true);
    ASSERT_NE(view().detail(), nullptr);
    // The manifest's empty settings list gives no form at all, rather than an empty one.
    EXPECT_EQ(view().detail()->form(), nullptr);
    ASSERT_NE(view().detail()->logView(), nullptr);
    // An empty log shows a sentence in place of lines, so the text view is never blank.
    EXPECT_EQ(view().detail()->logView()->toPlainText(), "Noch keine Logzeilen.");
    EXPECT_EQ(view().detail()->logButton()->text(), "Log ausblenden  L");
    // The extension was not enabled, and there is nothing to reload in one that is off.
    EXPECT_FALSE(view().detail()->reloadButton()->isEnabled());
}

TEST_F(ExtensionsViewTest, NumberTexts)
{
    struct Case {
        std::optional<JSONValue> stored;
        QString shown;
    };
    // Whole numbers lose their decimals, minus zero loses its sign, and 1e15 is already written
    // with an exponent. A stored text is shown as it is, so the user sees what is there; a bool, a
    // null and a missing value leave the field empty.
    const Case cases[] = {
        {JSONValue(3.0), "3"},
        {JSONValue(-0.0), "0"},
        {JSONValue(2.5), "2.5"},
        {JSONValue(1e15), "1e+15"},
        {JSONValue(-42.0), "-42"},
        {JSONValue(std::numeric_limits<double>::infinity()), "inf"},
        {JSONValue("zehn"), "zehn"},
        {JSONValue(true), ""},
        {JSONValue(), ""},
        {std::nullopt, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtensionDetail::numberText(c.stored), c.shown) << c.shown.toStdString();
}

// One setting for each kind of control. None has a default, so after a value is removed its key is
// missing from stored().
constexpr auto everyKind = R"([
    {"key":"sync","type":"bool","label":"Synchronisieren"},
    {"key":"folder","type":"string","label":"Ordner"},
    {"key":"limit","type":"number","label":"Grenze"},
    {"key":"sort","type":"choice","label":"Sortierung","options":[{"value":"new","label":"Neueste"},{"value":"old","label":"Älteste"}]},
    {"key":"token","type":"secret","label":"Schlüssel"}])";

TEST_F(ExtensionsViewTest, FieldsStoreWhatIsTypedByTheSettingsKind)
{
    writeExtension("notes", "", everyKind);
    // Values of the wrong kind are put straight into the store, under extensions, the extension's
    // name and the key.
    store.setValue("extensions.notes.sync", "ja");
    store.setValue("extensions.notes.sort", "mittel");
    awaitLoaded();
    auto* toggle = qobject_cast<ToggleSwitch*>(view().detail()->control("sync"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked()) << "a text is no bool";
    auto* menu = qobject_cast<ChoiceMenu*>(view().detail()->control("sort"));
    ASSERT_NE(menu, nullptr);
    // The stored value matches no option, so the menu shows it raw instead of pretending that
    // another one is chosen.
    EXPECT_EQ(menu->currentText(), "mittel");

    QTest::mouseClick(toggle, Qt::LeftButton);
    // The click replaces the unsuitable text with a real bool.
    EXPECT_TRUE(storedIs("sync", true));
    EXPECT_TRUE(toggle->isChecked());

    // The space is ignored and the comma is taken as a decimal point: " 1,5" is stored as the
    // number 1.5 and shown as "1.5".
    typeAndReturn(field("limit"), " 1,5");
    EXPECT_TRUE(storedIs("limit", 1.5));
    EXPECT_EQ(field("limit")->text(), "1.5");
    typeAndReturn(field("limit"), "zehn");
    // Text that is no number removes the stored 1.5 and empties the field, so neither the old
    // number nor the text remains.
    EXPECT_TRUE(storedIs("limit", std::nullopt));
    EXPECT_EQ(field("limit")->text(), "");

    typeAndReturn(field("folder"), "~/notizen");
    // The tilde is stored as typed and not expanded to the home folder.
    EXPECT_TRUE(storedIs("folder", "~/notizen"));
    // Emptying a plain field removes the key rather than storing an empty text.
    typeAndReturn(field("folder"), "");
    EXPECT_TRUE(storedIs("folder", std::nullopt));
}

TEST_F(ExtensionsViewTest, AChoiceShowsTheLabelTheRawValueOrADash)
{
    const std::vector<ExtensionManifest::Option> options{{"new", "Neueste"}, {"old", "Älteste"}};
    QStringList picked;
    ChoiceMenu menu(options, [&](const QString& value) { picked << value; });
    struct Case {
        std::optional<QString> selected;
        QString face;
    };
    // A known value shows its label, an unknown one shows itself, and no value shows a dash.
    for (const Case& c : {Case{"old", "Älteste"}, Case{"mittel", "mittel"}, Case{std::nullopt, "–"}}) {
        menu.setSelected(c.selected);
        EXPECT_EQ(menu.currentText(), c.face);
    }

    // Space opens it on the chosen value; Up moves on from there.
    menu.setSelected("old");
    menu.show();
    QApplication::setActiveWindow(&menu);
    // Keys reach the menu button only in an active window, so this has to hold before Space is
    // sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
    menu.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&menu, Qt::Key_Space);
    // Opening must not block: the key click has to return while the popup is open, so that the
    // test can go on and steer it.
    auto* opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->activeAction(), nullptr);
    EXPECT_EQ(opened->activeAction()->text(), "Älteste");
    QTest::keyClick(opened, Qt::Key_Up);
    QTest::keyClick(opened, Qt::Key_Return);
    // The callback gets the option's value, not its label. The single entry also shows that
    // setSelected() above did not report a choice.
    EXPECT_EQ(picked, QStringList{"new"});
}

TEST_F(ExtensionsViewTest, ADraftIsCommittedOnlyWhenItSaysSomethingNew)
{
    // secure marks a field for a secret. initial is what it shows before typing, and commits lists
    // what should reach the callback.
    struct Case {
        bool secure;
        QString initial;
        QString typed;
        QStringList commits;
    };
    const Case cases[] = {
        {false, "alt", "neu", {"neu"}},
        {false, "alt", "", {""}},       // an emptied plain field removes the value
        {false, "alt", "alt", {}},      // equal text writes nothing
        {true, "", "", {}},             // an emptied secret changes nothing
        {true, "", "geheim", {"geheim"}},
    };
    view();
    for (const Case& c : cases) {
        QStringList commits;
        SettingField edit(model(), c.secure, [&](const QString& text) { commits << text; });
        edit.setInitial(c.initial);
        edit.show();
        edit.setFocus();
        edit.selectAll();
        // The extra "x" and Backspace turn an empty typed text into a real edit, so those cases
        // test an emptied field and not an untouched one.
        QTest::keyClicks(&edit, "x");
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClicks(&edit, c.typed);
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_EQ(commits, c.commits) << c.typed.toStdString();
        // A commit uses the draft up. Typing "alt" over "alt" commits nothing and leaves the
        // draft, while "neu" is committed and leaves none.
        EXPECT_EQ(edit.draft().has_value(), commits.isEmpty()) << "a refused draft stays";
    }
}

// Where the focus goes decides the fate of a draft: to another field it is saved, to something
// that is no text field it is discarded.
TEST_F(ExtensionsViewTest, ADraftMovesOnToTheNextFieldAndIsDroppedWhenTextEditingEnds)
{
    writeExtension("notes", "", everyKind);
    store.setValue("extensions.notes.folder", "~/alt");
    awaitLoaded();
    ASSERT_TRUE(storedIs("folder", "~/alt"));
    field("folder")->setFocus();
    field("folder")->selectAll();
    QTest::keyClicks(field("folder"), "~/neu");
    // Moving to the next field stores the folder without Return being pressed.
    field("limit")->setFocus();
    EXPECT_TRUE(storedIs("folder", "~/neu"));

    QTest::keyClicks(field("limit"), "7");
    EXPECT_TRUE(field("limit")->draft());
    // A button takes the focus, so text editing is over and the "7" is thrown away.
    view().detail()->logButton()->setFocus();
    EXPECT_FALSE(field("limit")->draft());
    EXPECT_EQ(field("limit")->text(), "");
    // The missing value alone would pass at once, so a late write gets 200 ms to appear first.
    waitFor([] { return false; }, 200ms);
    EXPECT_TRUE(storedIs("limit", std::nullopt));
}

TEST_F(ExtensionsViewTest, ASecretShowsOnlyWhetherItIsSet)
{
    SessionBus bus(home.root());
    // The secret is kept in a keyring, which must be running before the pane asks whether one is
    // set.
    bus.startKeyring();
    writeExtension("notes", "", everyKind);
    awaitLoaded();
    QLabel* state = view().detail()->secretState("token");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), "nicht gesetzt");
    EXPECT_EQ(field("token")->placeholderText(), "neuer Wert");
    typeAndReturn(field("token"), "geheim");
    // The same label changes its text, so the pointer taken above stays in use after saving. The
    // long limit allows for the keyring's answer.
    ASSERT_TRUE(waitFor([&] { return state->text() == "gesetzt"; }, 30s));
    // The field is emptied after saving and the value does not appear among the stored ones, so
    // the overlay cannot show it again.
    EXPECT_EQ(field("token")->text(), "");
    EXPECT_FALSE(model().stored().contains("token"));
}

TEST_F(ExtensionsViewTest, TheLogShowsTheLastTwoHundredLinesScrolledToTheNewest)
{
    writeExtension("noisy");
    model().setShowLog(true);
    view();
    // Lines are appended directly to the manager, so no extension has to run for them.
    for (int i = 1; i <= 250; ++i)
        manager().appendLog("noisy", QStringLiteral("Zeile %1").arg(i));
    model().publish();
    QPlainTextEdit* log = view().detail()->logView();
    const QStringList lines = log->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 200);
    EXPECT_EQ(lines.first(), "Zeile 51");
    EXPECT_EQ(lines.last(), "Zeile 250");
    // Pending layout events are handled first, since the scroll range depends on them.
    QApplication::processEvents();
    EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
    // Without a range, both position and maximum would be 0 and the comparison above would prove
    // nothing.
    EXPECT_GT(log->verticalScrollBar()->maximum(), 0);
}

TEST_F(ExtensionsViewTest, ALoggingFloodRebuildsAtMostFiveTimesASecondAndKeepsAHalfTypedSetting)
{
    // The loop spins until line i is due at i times 5 ms. That gives about 200 lines a second for
    // at least 3 seconds, long enough to cover the measurement.
    writeExtension("noisy",
                   "local start = os.clock()\n"
                   "for i = 1, 600 do\n"
                   "  while os.clock() < start + i * 0.005 do end\n"
                   "  quenmar.log('Zeile ' .. i)\n"
                   "end\n",
                   R"([{"key":"word","type":"string","label":"Wort"}])");
    // Acknowledged beforehand, so toggle() below switches the extension on without a question.
    store.setValue("extensions.acknowledged", QStringList{"noisy"});
    view();
    field("word")->setFocus();
    // Typed but not committed; rebuilding the pane must not lose it.
    QTest::keyClicks(field("word"), "halb");
    model().toggle(manager().found()[0]);
    // Measuring starts only once lines are arriving, so the start of the host is not counted.
    ASSERT_TRUE(waitFor([&] { return log("noisy").size() > 20; }, 30s));
    const int before = view().syncCount();
    QElapsedTimer timer;
    timer.start();
    waitFor([] { return false; }, 2s);
    // The time that really passed is used, since the wait may take longer than 2 seconds.
    const double seconds = double(timer.elapsed()) / 1000;
    // Five rebuilds a second, rounded up, plus one for a window already open at the start: exactly
    // 2 seconds allow 11.
    EXPECT_LE(view().syncCount() - before, int(std::ceil(seconds * 5)) + 1);
    // At least one rebuild must have happened, or the field below would have survived nothing.
    EXPECT_GT(view().syncCount() - before, 0);
    EXPECT_EQ(field("word")->text(), "halb");
    EXPECT_TRUE(field("word")->hasFocus());
    // The cursor is still behind the four typed letters, so the user can simply go on typing.
    EXPECT_EQ(field("word")->cursorPosition(), 4);
}

}  // namespace
