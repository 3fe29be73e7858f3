/*
 * Checks how key bindings are stored, read back, matched to key events and shown, using a settings
 * store in a temporary home. A test writes a "hotkeys" value or passes changed bindings to
 * saveBindings, then reads the result through currentBindings, which lays the stored entries over
 * the built-in ones. Key events take the other direction: they become a Hotkey or are looked up
 * directly as an action, so a binding has to agree with what Qt delivers for the same keys. The
 * last two tests hold the built-in table against the keyboard rules and pin the Linux defaults.
 */
#include "model/HotkeyAction.h"
#include "model/SettingsDefaults.h"

#include "support/KeyboardRules.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QVariantMap>

#include <map>
#include <set>

using quenmar::Hotkey;
using quenmar::HotkeyAction;
using quenmar::SettingsDefaults;
using quenmar::test::TempHome;

namespace {

class HotkeyTest : public ::testing::Test {
protected:
    // Takes a QVariant rather than a map so that a test can also store a value of the wrong type,
    // such as a plain string.
    void storeHotkeys(const QVariant& value) { m_store.setValue("hotkeys", value); }
    // toMap gives an empty map both when the entry is absent and when it is no map, so a test that
    // must tell these apart has to look at isValid as well.
    QVariantMap storedHotkeys() const { return m_store.value("hotkeys").toMap(); }
    static Hotkey bindingOf(HotkeyAction action) { return Hotkey::currentBindings().at(action); }

    // The order of these three members matters: the store's path is built from the temporary home
    // and the redirect refers to the store. They are built top down and destroyed bottom up, so
    // the redirect ends before the store it points to.
    TempHome m_home;
    SettingsDefaults m_store{QString::fromStdString((m_home.configHome() / "test.json").string())};
    // currentBindings and saveBindings take no store argument, so this member has to live through
    // the whole test for them to work on m_store.
    SettingsDefaults::Redirect m_redirect{m_store};
};

QKeyEvent press(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode = 0)
{
    // The scan code stands for the physical key and matters where shift changes the symbol Qt
    // reports. The two zeros are the native virtual key and the native modifiers.
    return QKeyEvent(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
}

TEST_F(HotkeyTest, NothingStoredGivesTheBuiltInBindings)
{
    const auto bindings = Hotkey::currentBindings();
    // The map has an entry for an action without a key too, so the count is that of the actions,
    // not of the keys in use.
    ASSERT_EQ(bindings.size(), 47u);
    EXPECT_EQ(bindings.at(HotkeyAction::focusLeft), (Hotkey{Hotkey::option, "←"}));
    EXPECT_EQ(bindings.at(HotkeyAction::splitDown), (Hotkey{Hotkey::command, "d"}));
    EXPECT_EQ(bindings.at(HotkeyAction::focus7), (Hotkey{Hotkey::option, "7"}));
    EXPECT_EQ(bindings.at(HotkeyAction::nextLayout), (Hotkey{Hotkey::command, "l"}));
    EXPECT_EQ(bindings.at(HotkeyAction::toggleRightSidebar), (Hotkey{Hotkey::option | Hotkey::command, "b"}));
    EXPECT_EQ(bindings.at(HotkeyAction::quickStart), (Hotkey{0x120000, "i"}));
    EXPECT_EQ(bindings.at(HotkeyAction::renameSession), (Hotkey{Hotkey::command, "F2"}));
    // restart is present with an empty Hotkey. An action that is unbound therefore shows up as
    // empty here and as nullopt in hotkey() below, and its close hint names Esc alone.
    EXPECT_TRUE(bindings.at(HotkeyAction::restart).isEmpty());
    for (const auto& [action, binding] : bindings)
        EXPECT_EQ(binding, action.defaultHotkey()) << action.rawValue().toStdString();

    EXPECT_EQ(HotkeyAction(HotkeyAction::restart).hotkey(), std::nullopt);
    EXPECT_EQ(HotkeyAction(HotkeyAction::restart).closeHint(), "Esc schließt");
}

TEST_F(HotkeyTest, NamesTitlesAndFocusIndex)
{
    EXPECT_EQ(HotkeyAction::allCases().front().rawValue(), "focusLeft");
    EXPECT_EQ(HotkeyAction::allCases().back().rawValue(), "restart");
    // A set drops duplicates, so reaching 47 names proves that no two actions share one. The names
    // are the keys of the stored map, where a shared name would make two actions overwrite each
    // other.
    std::set<QString> names;
    for (const HotkeyAction action : HotkeyAction::allCases()) {
        names.insert(action.rawValue());
        EXPECT_EQ(HotkeyAction::fromRawValue(action.rawValue()), action);
    }
    EXPECT_EQ(names.size(), 47u);
    // The lookup is exact: a capital letter is enough to miss, and the numbered names stop at
    // focus9.
    EXPECT_EQ(HotkeyAction::fromRawValue("FocusLeft"), std::nullopt);
    EXPECT_EQ(HotkeyAction::fromRawValue("focus10"), std::nullopt);
    // The index counts from zero while the name counts from one, so focus9 gives 8. Actions that
    // merely begin with "focus" have no index.
    EXPECT_EQ(HotkeyAction(HotkeyAction::focus9).focusIndex(), 8);
    EXPECT_EQ(HotkeyAction(HotkeyAction::focusLeft).focusIndex(), std::nullopt);
    EXPECT_EQ(HotkeyAction(HotkeyAction::focusSidebar).focusIndex(), std::nullopt);
    EXPECT_EQ(HotkeyAction(HotkeyAction::focus3).title(), "Kachel 3");
    // The title is made for the single action, but the help text is shared by the whole range from
    // 1 to 9.
    EXPECT_EQ(HotkeyAction(HotkeyAction::focus3).help(), "Kachel 1–9 fokussieren");
    EXPECT_EQ(HotkeyAction(HotkeyAction::zoom).help(), "Zoom: Fokus-Kachel allein");
    EXPECT_EQ(HotkeyAction(HotkeyAction::showHelp).help(), "diese Hilfe");
}

TEST_F(HotkeyTest, StoredEntriesBindUnbindOrAreIgnored)
{
    // An entry reads as modifiers, a bar, then the key. An empty or malformed text unbinds its
    // action instead of bringing back the default: "abc|z" has no number and "1048576" has no key.
    // In "524288||" the second bar is the key itself, and the leading bar in "|524288|x" is
    // skipped.
    storeHotkeys(QVariantMap{{"zoom", ""},
                             {"nextLayout", "abc|z"},
                             {"openEditor", "1048576"},
                             {"nextSession", "589824|n"},
                             {"prevSession", "1048576|z"},
                             {"cycleSort", "524288||"},
                             {"syncInput", "|524288|x"},
                             {"noSuchAction", "1|a"}});
    EXPECT_TRUE(bindingOf(HotkeyAction::zoom).isEmpty());
    EXPECT_TRUE(bindingOf(HotkeyAction::nextLayout).isEmpty());
    EXPECT_TRUE(bindingOf(HotkeyAction::openEditor).isEmpty());
    // 589824 is 524288 for option plus 65536 for caps lock, and just the first part is left after
    // masking.
    EXPECT_EQ(bindingOf(HotkeyAction::nextSession), (Hotkey{Hotkey::option, "n"})) << "caps lock is masked off";
    EXPECT_EQ(bindingOf(HotkeyAction::prevSession), (Hotkey{Hotkey::command, "z"}));
    EXPECT_EQ(bindingOf(HotkeyAction::cycleSort), (Hotkey{Hotkey::option, "|"}));
    EXPECT_EQ(bindingOf(HotkeyAction::syncInput), (Hotkey{Hotkey::option, "x"}));
    // An action that the stored map does not mention keeps its default, unlike one stored with an
    // empty text.
    EXPECT_EQ(bindingOf(HotkeyAction::focusLeft), HotkeyAction(HotkeyAction::focusLeft).defaultHotkey());
    EXPECT_EQ(HotkeyAction(HotkeyAction::zoom).hotkey(), std::nullopt);

    // One value that is no text makes the whole map void.
    storeHotkeys(QVariantMap{{"zoom", ""}, {"nextSession", 5.0}});
    // The empty text for zoom would unbind it, but the number next to it discards both entries, so
    // zoom is back at its default.
    EXPECT_EQ(bindingOf(HotkeyAction::zoom), HotkeyAction(HotkeyAction::zoom).defaultHotkey());
    storeHotkeys("zoom");
    EXPECT_EQ(Hotkey::currentBindings().size(), 47u);
}

TEST_F(HotkeyTest, SavingWritesOnlyDifferences)
{
    storeHotkeys(QVariantMap{{"noSuchAction", "1|a"}});
    auto bindings = Hotkey::currentBindings();
    Hotkey::saveBindings(bindings);
    // With no differences an empty map is still written. The check for a valid value is needed
    // because storedHotkeys would look just as empty if nothing were stored.
    ASSERT_TRUE(m_store.value("hotkeys").isValid());
    EXPECT_TRUE(storedHotkeys().isEmpty()) << "stray names are dropped";

    bindings[HotkeyAction::zoom] = Hotkey{Hotkey::command, "z"};
    Hotkey::saveBindings(bindings);
    // The text is the modifier number and the key, here 1048576 for command, a bar and z. The
    // other actions still equal their defaults and leave no entry.
    EXPECT_EQ(storedHotkeys(), (QVariantMap{{"zoom", "1048576|z"}}));

    // An action missing from the map counts as unbound and is stored as an empty text. Leaving it
    // out of the store would bring its default back on the next read.
    bindings.erase(HotkeyAction::nextLayout);
    Hotkey::saveBindings(bindings);
    EXPECT_EQ(storedHotkeys(), (QVariantMap{{"zoom", "1048576|z"}, {"nextLayout", ""}}));
    // Reading gives an entry for every action, so the erased one returns as an empty Hotkey. It is
    // put back here to make the two maps comparable.
    bindings[HotkeyAction::nextLayout] = Hotkey{};
    EXPECT_EQ(Hotkey::currentBindings(), bindings);
}

TEST_F(HotkeyTest, KeyEventsFindTheirAction)
{
    const auto swap = Hotkey::fromEvent(press(Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier));
    // Alt gives 0x80000 and shift 0x20000, together 0xa0000.
    EXPECT_EQ(swap, (Hotkey{0xa0000, "←"}));
    EXPECT_EQ(HotkeyAction::fromEvent(press(Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier)),
              HotkeyAction::swapLeft);
    EXPECT_EQ(HotkeyAction::fromEvent(press(Qt::Key_N, Qt::AltModifier)), HotkeyAction::nextSession);
    const auto quick = Hotkey::fromEvent(press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier));
    // Ctrl+Shift is read as command alone, without a separate shift bit. The built-in quickStart
    // binding is 0x120000, command with shift, and still has to be found, so the lookup cannot
    // rest on comparing the raw modifier numbers.
    EXPECT_EQ(quick, (Hotkey{Hotkey::command, "i"}));
    EXPECT_EQ(HotkeyAction::fromEvent(press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier)),
              HotkeyAction::quickStart);
    // Ctrl+Shift+1 arrives as "!" on the digit row.
    EXPECT_EQ(HotkeyAction::fromEvent(press(Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10)),
              HotkeyAction::focusSidebar);
    // Qt reports Tab with shift as Backtab. With Ctrl+Shift it has to be turned back into Tab to
    // reach lastSession, while Alt+Shift+Tab belongs to no action.
    EXPECT_EQ(HotkeyAction::fromEvent(press(Qt::Key_Backtab, Qt::AltModifier | Qt::ShiftModifier)), std::nullopt);
    EXPECT_EQ(HotkeyAction::fromEvent(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier)),
              HotkeyAction::lastSession);
    // Ctrl without shift is not command, so the usual Ctrl+C stays free for the terminal. A
    // modifier pressed alone gives no Hotkey at all.
    EXPECT_EQ(HotkeyAction::fromEvent(press(Qt::Key_C, Qt::ControlModifier)), std::nullopt);
    EXPECT_EQ(Hotkey::fromEvent(press(Qt::Key_Shift, Qt::ShiftModifier)), std::nullopt);

    // A binding stored as control+shift is the same keys as command here.
    storeHotkeys(QVariantMap{{"zoom", "393216|z"}});
    // 393216 is 262144 for control plus 131072 for shift, while the event for these keys reads as
    // command.
    EXPECT_EQ(HotkeyAction::fromEvent(press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)), HotkeyAction::zoom);
}

TEST_F(HotkeyTest, DisplayStringsUseThisSystemsKeyNames)
{
    EXPECT_EQ(Hotkey::displayString(Hotkey::option, "n"), "Alt+N");
    // Command already stands for Ctrl+Shift, so the extra shift bit in 0x120000 adds no second
    // "Shift" to the text.
    EXPECT_EQ(Hotkey::displayString(0x120000, "i"), "Ctrl+Shift+I");
    EXPECT_EQ(Hotkey::displayString(Hotkey::option, "Esc"), "Alt+Esc");
    EXPECT_EQ(Hotkey::displayString(Hotkey::option, "⇥"), "Alt+Tab");
    EXPECT_EQ(Hotkey::displayString(Hotkey::modifierMask, "a"), "Ctrl+Alt+Shift+A");
    EXPECT_EQ(HotkeyAction(HotkeyAction::nextSession).hotkey(), "Alt+N");
    EXPECT_EQ((Hotkey{Hotkey::command, "l"}).keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
}

// Every built-in binding keeps the keyboard rules: the terminal's keys,
// the desktop's keys and one action per combination (the menus' keys are
// held to the same rules with the bindings in the application's tests).
TEST_F(HotkeyTest, BuiltInBindingsKeepTheKeyboardRules)
{
    quenmar::test::NamedKeys table;
    for (const HotkeyAction action : HotkeyAction::allCases()) {
        const Hotkey binding = action.defaultHotkey();
        if (binding.isEmpty())
            continue;
        const auto combination = binding.linuxCombination();
        // Stops the test before the optional is read; a built-in key without a Linux combination
        // would otherwise be dereferenced empty.
        ASSERT_TRUE(combination.has_value()) << action.rawValue().toStdString();
        table.emplace_back(action.rawValue(), *combination);
    }
    EXPECT_EQ(quenmar::test::keyboardRuleViolations(table), QStringList());
}

// The bindings that would fall on the desktop's keys have Linux defaults of
// their own; a stored binding is still used as stored.
TEST_F(HotkeyTest, DesktopKeysGiveWayToLinuxDefaults)
{
    const struct {
        HotkeyAction action;
        QString shown;
    } cases[] = {
        {HotkeyAction::lastSession, "Ctrl+Shift+Tab"},   {HotkeyAction::closeFocused, "Ctrl+Alt+Shift+Esc"},
        {HotkeyAction::showHelp, "Ctrl+Shift+F1"},       {HotkeyAction::renameSession, "Ctrl+Shift+F2"},
        {HotkeyAction::showStats, "Ctrl+Shift+F3"},      {HotkeyAction::showExtensions, "Ctrl+Shift+F4"},
        {HotkeyAction::resizeLeft, "Ctrl+Shift+Left"},   {HotkeyAction::resizeDown, "Ctrl+Shift+Down"},
        {HotkeyAction::splitRight, "Ctrl+Shift+E"},      {HotkeyAction::splitDown, "Ctrl+Shift+D"},
        {HotkeyAction::focusLeft, "Alt+Left"},           {HotkeyAction::swapUp, "Alt+Shift+Up"},
    };
    // hotkey() gives the text of the current binding. Nothing is stored yet, so these are the
    // defaults, and storing a binding earlier in the test would change what is compared.
    for (const auto& row : cases)
        EXPECT_EQ(row.action.hotkey(), row.shown) << row.action.rawValue().toStdString();
    EXPECT_EQ(HotkeyAction(HotkeyAction::showHelp).closeHint(), "Esc oder Ctrl+Shift+F1 schließt");

    // The checker itself sees what the old defaults did.
    const quenmar::test::NamedKeys desktop{{"a", QKeyCombination(Qt::AltModifier, Qt::Key_Tab)},
                                           {"b", QKeyCombination(Qt::AltModifier, Qt::Key_F2)},
                                           {"c", QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Up)},
                                           {"d", QKeyCombination(Qt::ControlModifier, Qt::Key_R)},
                                           {"e", QKeyCombination(Qt::AltModifier, Qt::Key_Period)},
                                           {"f", QKeyCombination(Qt::AltModifier, Qt::Key_Z)},
                                           {"g", QKeyCombination(Qt::AltModifier, Qt::Key_Z)}};
    // Seven rows give six violations; f and g both hold Alt+Z, which tests the rule of one action
    // per combination.
    EXPECT_EQ(quenmar::test::keyboardRuleViolations(desktop).size(), 6);

    // 524288 with the tab sign is Alt+Tab, a combination the checker above counts as the
    // desktop's. It must work both when read as a binding and when it arrives as a key event.
    storeHotkeys(QVariantMap{{"lastSession", "524288|⇥"}});
    EXPECT_EQ(bindingOf(HotkeyAction::lastSession), (Hotkey{Hotkey::option, "⇥"}));
    EXPECT_EQ(HotkeyAction::fromEvent(press(Qt::Key_Tab, Qt::AltModifier)), HotkeyAction::lastSession);
}

}  // namespace
