// The settings overlay in the real delegate, offscreen: opened from the
// menu, its hints and search, keys while a shortcut is recorded (sent as
// X11 and Wayland send them under a US and a German layout, through the one
// application key filter), queueing behind a named panel, and changes that
// take effect at once.
#include "app/AppKeyFilter.h"
#include "app/MainMenu.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsView.h"
#include "settings/TreeSettings.h"
#include "ui/DialogFoot.h"
#include "ui/FilterBar.h"
#include "ui/ListFilter.h"
#include "ui/OverlayPanel.h"

#include "MenuFixture.h"
#include "XkbKeyboard.h"
#include "support/QtPrint.h"

#include <QApplication>
#include <QLineEdit>

using namespace quenmar;

namespace {

// These tests run the settings overlay inside the real delegate and check its effects from
// outside: the bindings, the menu, the focused field and the sidebar. A test first calls
// openSettings, which creates the window, triggers the menu item and waits for the view. It then
// sends keys to the window through press. view() looks the overlay up afresh at each call, so a
// null result serves as the sign that it has closed or not yet opened.
class SettingsOverlayTest : public test::MenuFixture {
protected:
    // The key filter's beep and the settings model's beep, which openSettings connects, feed one
    // counter, so a test counts a beep whichever of the two gives it.
    SettingsOverlayTest() { delegate().keys().beep = [this] { ++beeps; }; }

    // Returns the first item with that action. ADD_FAILURE marks the test as failed without ending
    // it, so a missing item yields an empty MenuItem and the test runs on.
    MenuItem menuItem(const char* action)
    {
        for (const MenuItem& item : delegate().mainMenu().allItems()) {
            if (item.action == QLatin1StringView(action))
                return item;
        }
        ADD_FAILURE() << "no menu item " << action;
        return {};
    }

    // Null both when no overlay is open and when the open one holds something other than the
    // settings.
    SettingsView* view()
    {
        OverlayPanel* overlay = delegate().sheets().overlay();
        return overlay ? overlay->findChild<SettingsView*>() : nullptr;
    }

    // The model is reached through the view, so its beep can be connected only after the overlay
    // has appeared. The reference must not be used once the overlay has closed, because the view
    // goes with it.
    SettingsView& openSettings()
    {
        withWindow();
        menuItem("menuSettings").trigger();
        EXPECT_TRUE(test::waitWithEvents([&] { return view() != nullptr; }));
        view()->model().beep = [this] { ++beeps; };
        return *view();
    }

    // Presses and releases the physical key as the layout sends it.
    void press(const test::XkbKeyboard& keyboard, QKeyCombination combination)
    {
        // Set again on every press, so that the keys looked up for an event come from the same
        // layout that sends it.
        delegate().keys().possibleKeys = [&keyboard](const QKeyEvent& event) { return keyboard.possibleKeys(event); };
        // A failed ASSERT in a helper leaves only the helper; the calling test continues with its
        // next line.
        ASSERT_TRUE(keyboard.send(delegate().mainWindow()->windowHandle(), combination))
            << QKeySequence(combination).toString().toStdString();
    }
    void press(QKeyCombination combination) { press(test::XkbKeyboard("us"), combination); }

    int beeps = 0;
};

TEST_F(SettingsOverlayTest, MenuOpensItWithHintsAndSearch)
{
    SettingsView& settings = openSettings();
    EXPECT_EQ(delegate().sheets().overlay()->placement(), OverlayPanel::Placement::fullWindow);
    EXPECT_EQ(settings.foot().data().button, QStringLiteral("Fertig"));
    EXPECT_EQ(settings.foot().data().hint, QStringLiteral("Änderungen gelten sofort · / sucht · Esc schließt"));

    press(QKeyCombination(Qt::Key_Slash));
    ASSERT_TRUE(settings.filter().isOpen());
    EXPECT_EQ(settings.foot().data().hint, QStringLiteral("⏎ zum ersten Treffer · Esc beendet die Suche"));
    // Typed key by key, so the query has to build up through the same path as a user's input.
    for (const Qt::Key key : {Qt::Key_S, Qt::Key_O, Qt::Key_U, Qt::Key_N, Qt::Key_D})
        press(QKeyCombination(key));
    EXPECT_EQ(settings.filter().query(), QStringLiteral("sound"));
    EXPECT_EQ(settings.hits(), 1);
    EXPECT_EQ(settings.filterBar().hits(), 1);

    // With the search open, Escape ends only the search: the hits drop to 0, the first hint
    // returns and the overlay stays.
    press(QKeyCombination(Qt::Key_Escape));
    EXPECT_FALSE(settings.filter().isOpen());
    EXPECT_EQ(settings.hits(), 0);
    EXPECT_EQ(settings.foot().data().hint, QStringLiteral("Änderungen gelten sofort · / sucht · Esc schließt"));
    EXPECT_NE(view(), nullptr);
}

TEST_F(SettingsOverlayTest, EscapeEndsTheRecordingThenClosesTheOverlay)
{
    SettingsView& settings = openSettings();
    // The QPointer turns null when the model is destroyed, so the wait below checks that the
    // settings are really gone and not merely hidden.
    QPointer<SettingsModel> model(&settings.model());
    model->startRecording(HotkeyAction::zoom);
    press(QKeyCombination(Qt::Key_Escape));
    EXPECT_FALSE(model->recording());
    EXPECT_NE(view(), nullptr);
    press(QKeyCombination(Qt::Key_Escape));
    EXPECT_TRUE(test::waitWithEvents([&] { return !model; }));
    EXPECT_FALSE(KeyMonitor::isActive());
}

TEST_F(SettingsOverlayTest, ClosingWhileRecordingEndsTheRecording)
{
    SettingsView& settings = openSettings();
    settings.model().startRecording(HotkeyAction::zoom);
    // Runs the action behind the foot's button directly, so the recording is ended by the closing
    // and not by a key.
    settings.foot().data().action();
    EXPECT_TRUE(test::waitWithEvents([&] { return view() == nullptr; }));
    EXPECT_FALSE(KeyMonitor::isActive());
}

TEST_F(SettingsOverlayTest, WaitsWhileANamedPanelIsOpen)
{
    withWindow();
    delegate().sheets().toggle(SheetPresenter::Panel::about);
    ASSERT_EQ(delegate().sheets().openPanel(), SheetPresenter::Panel::about);
    menuItem("menuSettings").trigger();
    // Gives a wrongly opened overlay the chance to appear; without this the null check would pass
    // too early to mean anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(view(), nullptr);
    EXPECT_TRUE(delegate().sheets().hasPending());
    delegate().sheets().dismiss();
    EXPECT_TRUE(test::waitWithEvents([&] { return view() != nullptr; }));
}

TEST_F(SettingsOverlayTest, RecordedKeyWorksAtOnceAndShowsInTheMenu)
{
    SettingsView& settings = openSettings();
    QList<HotkeyAction> performed;
    // Replaced before the first recording, so that performed also catches a hotkey that fires
    // while its key is being recorded.
    delegate().keys().onHotkey = [&](HotkeyAction action) { performed.append(action); };
    const QKeyCombination altY(Qt::AltModifier, Qt::Key_Y);
    // Read before both rounds: the US round brings it to revision + 1, the German round adds two
    // more, hence the + 3 below.
    const int revision = settings.model().revision();
    for (const char* layout : {"us", "de"}) {
        SCOPED_TRACE(layout);
        const test::XkbKeyboard keyboard(layout);
        settings.model().startRecording(HotkeyAction::zoom);
        press(keyboard, altY);
        EXPECT_FALSE(settings.model().recording());
        EXPECT_TRUE(performed.isEmpty()) << "the recorded key does nothing yet";
        EXPECT_EQ(Hotkey::currentBindings().at(HotkeyAction::zoom), (Hotkey{Hotkey::option, QStringLiteral("y")}));
    }
    // One step for the first binding; the second takes the key from the
    // action itself and gives it back.
    ASSERT_TRUE(test::waitWithEvents([&] { return settings.model().revision() == revision + 3; }));
    QCoreApplication::processEvents();
    // The rebuilt menu shows it under "Ansicht".
    bool shown = false;
    for (const MenuItem& item : delegate().mainMenu().allItems()) {
        // Several items can share the action menuHotkey, so the value is compared as well to find
        // the one for zoom.
        if (item.action == QLatin1StringView("menuHotkey") && item.value.toString() == HotkeyAction(HotkeyAction::zoom).rawValue())
            shown = item.key == altY;
    }
    EXPECT_TRUE(shown);
    settings.foot().data().action();
    ASSERT_TRUE(test::waitWithEvents([&] { return view() == nullptr; }));
    // With the overlay closed the same key now performs its action. The list must hold exactly one
    // entry, which also rules out a late effect of the two recorded presses.
    press(altY);
    EXPECT_EQ(performed, QList<HotkeyAction>{HotkeyAction::zoom});
}

TEST_F(SettingsOverlayTest, RecorderEdgeCasesThroughTheKeyFilter)
{
    SettingsView& settings = openSettings();
    // A full set of defaults, saved again before each case.
    std::map<HotkeyAction, Hotkey> builtIn;
    for (const HotkeyAction action : HotkeyAction::allCases())
        builtIn.emplace(action, action.defaultHotkey());
    const Hotkey nextDefault = HotkeyAction(HotkeyAction::nextSession).defaultHotkey();
    struct Case {
        const char* name;
        QKeyCombination key;
        // The binding zoom must have afterwards; an empty Hotkey means that it has none.
        Hotkey zoom;
        bool nextSessionKeepsItsKey;
    };
    const Case cases[] = {
        {"another action's key moves", QKeyCombination(Qt::AltModifier, Qt::Key_N), {Hotkey::option, "n"}, false},
        {"F5 alone", QKeyCombination(Qt::Key_F5), {0, "F5"}, true},
        {"Shift F5", QKeyCombination(Qt::ShiftModifier, Qt::Key_F5), {Hotkey::shift, "F5"}, true},
        {"backspace unbinds", QKeyCombination(Qt::Key_Backspace), {}, true},
        {"command backspace is a key", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backspace),
         {Hotkey::command, "⌫"}, true},
    };
    for (const char* layout : {"us", "de"}) {
        const test::XkbKeyboard keyboard(layout);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout) + ": " + c.name);
            // Without this reset the cases would build on each other: the first takes Alt+N from
            // nextSession, and the F5 case after it would then find nextSession empty instead of
            // at its default.
            Hotkey::saveBindings(builtIn);
            settings.model().startRecording(HotkeyAction::zoom);
            press(keyboard, c.key);
            EXPECT_FALSE(settings.model().recording());
            EXPECT_EQ(Hotkey::currentBindings().at(HotkeyAction::zoom), c.zoom);
            EXPECT_EQ(Hotkey::currentBindings().at(HotkeyAction::nextSession),
                      c.nextSessionKeepsItsKey ? nextDefault : Hotkey{});
        }
    }
    // Two layouts with five cases make ten recordings, and none of them may beep.
    EXPECT_EQ(beeps, 0);
}

TEST_F(SettingsOverlayTest, RefusedKeysKeepRecordingAndReachNoField)
{
    SettingsView& settings = openSettings();
    press(QKeyCombination(Qt::Key_Slash));
    QLineEdit* field = settings.filterBar().field();
    // The field must have the focus before keys are sent; otherwise it would stay empty even if a
    // refused key got through.
    ASSERT_TRUE(test::waitWithEvents([&] { return QApplication::focusWidget() == field; }));
    const auto before = Hotkey::currentBindings();
    const QKeyCombination refused[] = {
        QKeyCombination(Qt::ControlModifier, Qt::Key_R),
        QKeyCombination(Qt::AltModifier, Qt::Key_B),
        QKeyCombination(Qt::AltModifier, Qt::Key_F4),
        QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T),
        QKeyCombination(Qt::MetaModifier | Qt::AltModifier, Qt::Key_K),
        QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V),
        QKeyCombination(Qt::NoModifier, Qt::Key_A),
        QKeyCombination(Qt::ShiftModifier, Qt::Key_A),
    };
    // Started once for all sixteen presses, eight per layout, so each refusal must leave the
    // recording running for the next.
    settings.model().startRecording(HotkeyAction::zoom);
    for (const char* layout : {"us", "de"}) {
        const test::XkbKeyboard keyboard(layout);
        for (const QKeyCombination combination : refused) {
            SCOPED_TRACE(std::string(layout) + " " + QKeySequence(combination).toString().toStdString());
            const int beepsBefore = beeps;
            press(keyboard, combination);
            // Exactly one more: a key that passes silently and one that beeps twice both fail
            // here.
            EXPECT_EQ(beeps, beepsBefore + 1);
            EXPECT_TRUE(settings.model().recording());
            EXPECT_TRUE(field->text().isEmpty()) << field->text().toStdString();
        }
    }
    EXPECT_EQ(Hotkey::currentBindings(), before);
    // The menu's own key names its item.
    press(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V));
    EXPECT_TRUE(settings.model().errorText().contains(menuItem("paste").title)) << settings.model().errorText().toStdString();
}

TEST_F(SettingsOverlayTest, CompactSwapsTheTreeAtOnce)
{
    SettingsView& settings = openSettings();
    SidebarView* sidebar = AppDelegate::sidebarOf(*delegate().current());
    // The change can be seen only if the tree starts in the classic style, so the test stops here
    // otherwise.
    ASSERT_EQ(sidebar->renderer->style(), SidebarRenderer::Style::classic);
    TreeSettings* tree = settings.findChild<TreeSettings*>();
    ASSERT_NE(tree, nullptr);
    // The cast is unchecked and relies on the row with this title holding a SettingsMenuPicker.
    auto* picker = static_cast<SettingsMenuPicker*>(tree->rowTitled(QStringLiteral("Design des Baums"))->control());
    // Entries count from 0, so 1 picks the second one, labelled "Kompakt". Nothing is confirmed or
    // closed afterwards; the sidebar that was already open has to change its style by itself.
    picker->choose(1);
    EXPECT_TRUE(test::waitWithEvents([&] { return sidebar->renderer->style() == SidebarRenderer::Style::compact; }));
    EXPECT_EQ(picker->currentLabel(), QStringLiteral("Kompakt"));
}

}  // namespace
