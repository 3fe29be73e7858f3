// The six menus of every main window: their titles, Linux keys and enabled
// states in both languages, rebuilds, and keys that only show.
#include "MenuFixture.h"

#include "app/MainMenu.h"
#include "app/MenuWidgets.h"
#include "model/Hotkey.h"
#include "model/HotkeyAction.h"
#include "ui/AboutView.h"

#include "support/KeyboardRules.h"
#include "support/QtPrint.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <vector>

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Checks the menu bar against tables of literal rows and against the model it is built from.
// expected() turns a table into text lines in one language, filling in the keyboard actions from
// HotkeyAction, and the result is compared with what menuLines() reads from the real menus. Other
// tests walk the model's items to check their keys, then change bindings, language or windows and
// look at the bar again. A rebuild puts a new bar on the window, so the bar has to be fetched anew
// after one.
struct Row {
    // The labels also carry structure as plain text: "---" is a separator, a closing " >" a
    // submenu, leading spaces an item inside it and "[x]" a check mark.
    const char* de;
    const char* en;
    // An empty key adds nothing to the line, so such a row also demands that the menu shows no key
    // there.
    const char* key = "";
    bool off = false;
};

// The menus' own items; "*" stands for the keyboard-action items and
// "Kachel wählen" in "Ansicht", checked on their own below.
const Row quenmarMenu[] = {
    {"Über Quenmar", "About Quenmar"}, {"Was ist neu", "What's new"}, {"Statistik", "Statistics"},
    {"Extensions …", "Extensions …"}, {"---", "---"},
    {"Einstellungen …", "Settings …", "Ctrl+Shift+,"},
    {"Kommandozeilen-Tool installieren …", "Install Command-Line Tool …"},
    {"Neue Instanz mit temporärem Profil", "New instance with temporary profile"}, {"---", "---"},
    {"Quenmar ausblenden", "Hide Quenmar"}, {"---", "---"},
    {"Quenmar neu starten", "Restart Quenmar"}, {"Quenmar beenden", "Quit Quenmar", "Ctrl+Shift+Q"},
};
// The order of the rows counts, since whole lists are compared: an item that moves in the menu has
// to move here too.
const Row fileMenu[] = {
    {"Neue Session", "New session", "Ctrl+Shift+N"},
    {"Neue Session im selben Ordner", "New session in the same folder", "Ctrl+Shift+Return"},
    {"Neues Terminal ohne Claude", "New terminal without Claude", "Ctrl+Shift+T"},
    {"Remote verbinden …", "Connect remote …", "Ctrl+Alt+Shift+N"},
    {"Neue Gruppe …", "New group …"}, {"---", "---"},
    {"Neues Fenster", "New Window", "Ctrl+Alt+Shift+T"},
    {"Fenster schließen", "Close window", "Ctrl+Alt+Shift+W"}, {"---", "---"},
    {"Session schließen", "Close session", "Ctrl+Shift+W"},
};
// A row that has a key and is off gives a line such as "Ausschneiden | Ctrl+Shift+X | off".
const Row editMenu[] = {
    {"Ausschneiden", "Cut", "Ctrl+Shift+X", true},
    {"Kopieren", "Copy", "Ctrl+Shift+C", true},
    {"Einsetzen", "Paste", "Ctrl+Shift+V", true},
    {"Ganze Gruppen auswählen", "Select whole groups", "Ctrl+Shift+A"},
    {"Alle Sessions auswählen", "Select all sessions", "Ctrl+Alt+Shift+A"}, {"---", "---"},
    {"Im Terminal suchen …", "Find in terminal …", "Ctrl+Shift+F", true},
    {"Weitersuchen", "Find next", "Ctrl+Shift+G", true},
    {"Rückwärts suchen", "Find previous", "Ctrl+Alt+Shift+G", true},
    {"In allen Terminals suchen …", "Find in all terminals …", "Ctrl+Alt+Shift+F"},
};
const Row viewMenu[] = {
    {"Grid", "Grid"}, {"Haupt + Spalte", "Main + column"}, {"Spirale", "Spiral"}, {"Frei", "Free"},
    {"Scrollen", "Scroll"}, {"Reihe", "Row"}, {"Stack", "Stack"},
    {"Auto-Modus ein/aus", "Auto mode on/off"}, {"Baum ein/aus", "Tree on/off", "Ctrl+Shift+B"},
    {"Alle Gruppen auf-/zuklappen", "Expand/collapse all groups"}, {"---", "---"},
    {"Terminal-Schrift größer", "Terminal font bigger", "Ctrl+Shift++"},
    {"Terminal-Schrift kleiner", "Terminal font smaller", "Ctrl+Shift+-"},
    {"Terminal-Schrift Standardgröße", "Terminal font default size", "Ctrl+Shift+0"}, {"---", "---"},
    {"*", "*"}, {"---", "---"},
    {"Suche", "Search", "Ctrl+Shift+P"},
};
// With no session focused every session item is off.
const Row sessionMenu[] = {
    {"Fortsetzen", "Resume", "Ctrl+Shift+R", true},
    {"Stoppen", "Stop", "Ctrl+Shift+.", true},
    {"Entfernen …", "Remove …", "", true}, {"---", "---"},
    {"Nur diese zeigen", "Show only this", "", true},
    {"Aus Ansicht nehmen", "Remove from view", "", true},
    {"Neue Session hier", "New session here", "", true},
    {"Verschieben nach >", "Move to >"},
    {"  Keine Session fokussiert", "  No session focused", "", true}, {"---", "---"},
    {"Pfad kopieren", "Copy path", "", true},
    {"Im Dateimanager zeigen", "Show in file manager", "", true},
};
// The last row is the open window itself, listed by its title and checked as the current one. It
// fits as long as the test has a single window.
const Row windowMenu[] = {
    {"Minimieren", "Minimize", "Ctrl+Shift+M"}, {"Zoomen", "Zoom"}, {"---", "---"},
    {"[x] Quenmar", "[x] Quenmar"},
};

// The keyboard actions listed in "Ansicht", by kind in their submenus and
// in their order; the tiles go into "Kachel wählen" after lastSession.
struct ActionKind {
    const char* de;
    const char* en;
    // Raw values for HotkeyAction::fromRawValue, apart from the marker "*tiles". expected()
    // dereferences the lookup directly, so a name put here has to be one that HotkeyAction knows.
    std::vector<const char*> actions;
};
const ActionKind keyboardActions[] = {
    {"Fokus", "Focus",
     {"focusLeft", "focusRight", "focusUp", "focusDown", "nextSession", "prevSession", "lastSession", "*tiles",
      "focusSidebar", "focusWorkspace", "focusRightSidebar"}},
    {"Kacheln verschieben", "Move tiles", {"swapLeft", "swapRight", "swapUp", "swapDown"}},
    {"Größe ändern", "Resize", {"resizeLeft", "resizeRight", "resizeUp", "resizeDown"}},
    {"Layout", "Layout",
     {"splitRight", "splitDown", "zoom", "nextLayout", "cycleSort", "toggleGrouping", "toggleRightSidebar"}},
    {"Sessions", "Sessions",
     {"previewNext", "previewPrev", "nextWaiting", "closeFocused", "openEditor", "renameSession", "syncInput",
      "quickStart", "searchHistory", "restart"}},
};

// Takes title and key from the action itself and not from a table, so the line follows the
// bindings in force. An action without a key gives its title alone.
QString keyLine(const QString& indent, const HotkeyAction action)
{
    QString line = indent + action.title();
    if (const auto shown = action.hotkey())
        line += QStringLiteral(" | ") + *shown;
    return line;
}

// The flag picks the labels from the tables, while the titles of keyboard actions come from
// HotkeyAction. The caller therefore has to set the same language in Settings before calling.
QStringList expected(const Row* rows, std::size_t count, bool english)
{
    QStringList lines;
    for (std::size_t i = 0; i < count; ++i) {
        const Row& row = rows[i];
        // This one row grows into 50 lines: 21 for "Fokus" with its nine tiles and their heading,
        // 5 each for moving and resizing, 8 for "Layout" and 11 for "Sessions".
        if (QLatin1StringView(row.de) == "*") {
            for (const ActionKind& kind : keyboardActions) {
                lines << QString::fromUtf8(english ? kind.en : kind.de) + QStringLiteral(" >");
                for (const char* name : kind.actions) {
                    if (QLatin1StringView(name) != "*tiles") {
                        lines << keyLine(QStringLiteral("  "), *HotkeyAction::fromRawValue(QLatin1StringView(name)));
                        continue;
                    }
                    lines << (english ? QStringLiteral("  Choose tile >") : QStringLiteral("  Kachel wählen >"));
                    // The tiles are the actions focus1 to focus9, indented twice as deep because
                    // their submenu lies inside "Fokus".
                    for (int tile = 1; tile <= 9; ++tile) {
                        lines << keyLine(QStringLiteral("    "),
                                         *HotkeyAction::fromRawValue(QStringLiteral("focus%1").arg(tile)));
                    }
                }
            }
            continue;
        }
        QString line = QString::fromUtf8(english ? row.en : row.de);
        // Tests the first character, which is the terminating zero for an empty key.
        if (*row.key)
            line += QStringLiteral(" | ") + QString::fromUtf8(row.key);
        if (row.off)
            line += QStringLiteral(" | off");
        lines << line;
    }
    return lines;
}

// Deduces the row count from the array, so a table can be passed without one and a row added to it
// is always compared.
template <std::size_t N>
QStringList expected(const Row (&rows)[N], bool english)
{
    return expected(rows, N, english);
}

class MainMenuTest : public MenuFixture {};

}  // namespace

TEST_F(MainMenuTest, SixMenusWithTheirLinuxKeysInBothLanguages)
{
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "German");
        // Set before the rebuild and before expected(), since both build their texts from the
        // current language.
        Settings::setLanguage(english ? Settings::Language::en : Settings::Language::de);
        // The first round opens the window; the second keeps it and so also covers a rebuild into
        // the other language.
        if (!delegate().current())
            withWindow();
        delegate().mainMenu().rebuild();
        // Fetched after the rebuild, because the bar of the round before has been replaced by
        // then.
        QMenuBar& bar = *delegate().mainWindow()->menuBar();
        QStringList titles;
        for (QAction* top : bar.actions())
            titles << top->text();
        EXPECT_EQ(titles, english ? QStringList({"Quenmar", "File", "Edit", "View", "Session", "Window"})
                                  : QStringList({"Quenmar", "Datei", "Bearbeiten", "Ansicht", "Session", "Fenster"}));
        EXPECT_EQ(menuLines(*barMenu(bar, 0)), expected(quenmarMenu, english));
        EXPECT_EQ(menuLines(*barMenu(bar, 1)), expected(fileMenu, english));
        EXPECT_EQ(menuLines(*barMenu(bar, 2)), expected(editMenu, english));
        EXPECT_EQ(menuLines(*barMenu(bar, 3)), expected(viewMenu, english));
        EXPECT_EQ(menuLines(*barMenu(bar, 4)), expected(sessionMenu, english));
        EXPECT_EQ(menuLines(*barMenu(bar, 5)), expected(windowMenu, english));
    }
}

TEST_F(MainMenuTest, MenusShowKeysButRegisterNoShortcut)
{
    withWindow();
    // A std::function, since the walk calls itself for submenus and a plain lambda cannot name
    // itself.
    std::function<void(QMenu&)> walk = [&](QMenu& menu) {
        // Sent by hand, as no menu is really opened here: a menu that fills itself on this signal
        // has to hold its items before they are walked.
        emit menu.aboutToShow();
        for (QAction* action : menu.actions()) {
            // Qt acts on a QAction's shortcut by itself, so a key set there would work as a
            // shortcut and not just be shown.
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
            if (action->menu())
                walk(*action->menu());
        }
    };
    int keyed = 0;
    for (QAction* top : delegate().mainWindow()->menuBar()->actions())
        walk(*top->menu());
    // Every key of the model is the one shown in the bar.
    for (const MenuItem& item : delegate().mainMenu().allItems()) {
        if (!item.key)
            continue;
        ++keyed;
        // The key is part of the text: QMenu draws what follows a tab in its shortcut column
        // without registering it.
        EXPECT_TRUE(MenuWidgets::actionText(item).endsWith(
            QLatin1Char('\t') + QKeySequence(*item.key).toString(QKeySequence::NativeText)));
        // Looks the item up again by its key and compares the actions. If two items with different
        // actions shared a key, one of them would fail here.
        EXPECT_EQ(delegate().mainMenu().itemForKey(*item.key)->action, item.action) << item.title.toStdString();
    }
    // Keeps the test from passing on a model with few or no keys, where the loop would check next
    // to nothing.
    EXPECT_GT(keyed, 40);
    // Ctrl+C without Shift interrupts the program in a terminal, so no menu item may claim it.
    EXPECT_FALSE(delegate().mainMenu().itemForKey(QKeyCombination(Qt::CTRL, Qt::Key_C)));
}

// The keyboard rules over every key the menus show, the keyboard actions'
// bindings included: no terminal key, nothing the desktops keep, no two
// items on one combination.
TEST_F(MainMenuTest, MenuKeysKeepTheKeyboardRules)
{
    withWindow();
    NamedKeys table;
    for (const MenuItem& item : delegate().mainMenu().allItems()) {
        // An entry is named by the item's value, or by its action when the value has no text; the
        // name tells which item breaks a rule.
        if (item.key)
            table.emplace_back(item.value.toString().isEmpty() ? item.action : item.value.toString(), *item.key);
    }
    EXPECT_GT(table.size(), 60u);
    // Compared with an empty list and not just tested for emptiness, so a failure can print the
    // violations.
    EXPECT_EQ(keyboardRuleViolations(table), QStringList());
}

// The help names the menu's keys as the menu has them: every row that
// stands for a menu item carries that item's key, or none when the item has
// none.
TEST_F(MainMenuTest, TheHelpRowsNameTheMenusKeys)
{
    delegate();
    // Pairs the exact German text of a help row with the action whose key it has to show. A
    // reworded help row has to be changed here as well.
    const std::pair<const char*, const char*> rows[] = {
        {"ganze Gruppen der Auswahl, nochmal: zurück", "menuSelectAll"},
        {"alle Sessions, nochmal: zurück", "menuSelectEverything"},
        {"Neue Session im Ordner der fokussierten", "menuNewSessionHere"},
        {"Terminal ohne Claude im Ordner der fokussierten", "menuNewShell"},
        {"Neue leere Gruppe mit Name, Ordner und Farbe", "menuNewGroup"},
        {"Suche, mit > Kommandos", "menuPalette"},
        {"In allen Terminals suchen", "menuFindAll"},
        {"Fokus-Session beenden und entfernen, mit Rückfrage", "menuCloseSession"},
        {"Baum ein/aus", "menuSidebar"},
        {"Alle Gruppen auf- oder zuklappen", "menuToggleGroups"},
        {"Neues Fenster: eigene Auswahl und eigenes Layout, dieselben Sessions", "menuNewWindow"},
        {"Fenster schließen, Sessions laufen weiter", "performClose"},
        {"Minimieren", "performMiniaturize"},
        {"Einstellungen: Projektordner, Darstellung, Tastenkürzel", "menuSettings"},
    };
    // Keyed by text, so if two help rows had the same text the later one would win.
    QHash<QString, QString> keyOf;
    for (const HelpSection& section : AboutView::sections())
        for (const HelpRow& row : section.rows)
            keyOf.insert(row.text, row.key);
    // An action without a key gives an empty string, which equals the empty key of a help row that
    // names none.
    auto menuKeyText = [](const char* action) {
        const auto key = MainMenu::menuKey(action);
        return key ? QKeySequence(*key).toString(QKeySequence::NativeText) : QString();
    };
    for (const auto& [text, action] : rows) {
        // Needed before the comparison: value() gives an empty string for an unknown text, which
        // would match an item without a key, such as menuNewGroup, and hide a missing row.
        ASSERT_TRUE(keyOf.contains(QString::fromUtf8(text))) << text;
        EXPECT_EQ(keyOf.value(QString::fromUtf8(text)), menuKeyText(action)) << action;
    }
    // Rows whose text names a key as well.
    const QString newSession = QStringLiteral("Neue Session: Projekt suchen, ~/d/p abkürzen, Ctrl+Shift+O "
                                              "Dateimanager, Ordner hineinziehen");
    EXPECT_EQ(keyOf.value(newSession), menuKeyText("menuNewSession"));
    // This row names the key for searching on within its text, so the lookup succeeds only if the
    // help shows the key that the menu has for findNext.
    const QString find = QStringLiteral("Im Terminal suchen, %1 weiter").arg(menuKeyText("findNext"));
    ASSERT_TRUE(keyOf.contains(find));
    EXPECT_EQ(keyOf.value(find), menuKeyText("findShow"));
    // Two fixed results anchor the helper: one known key and one known absence. Without them, help
    // and menu could both be empty and still agree.
    EXPECT_EQ(menuKeyText("menuSelectEverything"), "Ctrl+Alt+Shift+A");
    EXPECT_EQ(menuKeyText("menuNewGroup"), QString());
}

TEST_F(MainMenuTest, AnUnboundActionLosesItsKeyWhenTheSettingsApply)
{
    withWindow();
    // Fetches the bar on each call, so it can be used again after the settings replace it. Lines
    // are trimmed because the action sits indented in a submenu.
    auto zoomLine = [&] {
        const QStringList lines = menuLines(*barMenu(*delegate().mainWindow()->menuBar(), 3));
        const auto found = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.trimmed().startsWith(HotkeyAction(HotkeyAction::zoom).title());
        });
        // No match gives an empty string, which fails the comparisons below, so a vanished item is
        // not taken for one without a key.
        return found == lines.end() ? QString() : found->trimmed();
    };
    EXPECT_EQ(zoomLine(), HotkeyAction(HotkeyAction::zoom).title() + " | Alt+Z");
    // Kept for comparing addresses and never dereferenced, since the old bar may be gone after the
    // rebuild.
    const QMenuBar* before = delegate().mainWindow()->menuBar();
    std::map<HotkeyAction, Hotkey> bindings = Hotkey::currentBindings();
    // A default Hotkey stands for no binding. The map is a copy, so the change takes effect
    // through saveBindings and, in the menu, once the settings apply.
    bindings[HotkeyAction::zoom] = Hotkey{};
    Hotkey::saveBindings(bindings);
    // Until the settings apply the menu keeps what it showed.
    EXPECT_EQ(zoomLine(), HotkeyAction(HotkeyAction::zoom).title() + " | Alt+Z");
    delegate().settingsApplied();
    EXPECT_NE(delegate().mainWindow()->menuBar(), before) << "a rebuild puts a new bar on the window";
    EXPECT_EQ(zoomLine(), HotkeyAction(HotkeyAction::zoom).title());
    // The lookup by key has to forget the old binding too; otherwise Alt+Z would still find an
    // item whose line shows no key.
    EXPECT_FALSE(delegate().mainMenu().itemForKey(QKeyCombination(Qt::ALT, Qt::Key_Z)));
}

TEST_F(MainMenuTest, ALanguagePickedInTheWorkspaceRebuildsEveryBar)
{
    withWindow();
    delegate().menuNewWindow();
    ASSERT_EQ(delegate().windows().size(), 2);
    const int builds = delegate().mainMenu().builds();
    workspace().onPickLanguage(Settings::Language::en);
    // One build for two windows: the language change rebuilds once and serves both bars, not once
    // per window.
    EXPECT_EQ(delegate().mainMenu().builds(), builds + 1);
    for (MainWindowController* window : delegate().windows()) {
        QMenuBar& bar = *window->window()->menuBar();
        EXPECT_EQ(bar.actions().at(0)->text(), "Quenmar");
        // This title shows the change, from "Datei" to "File"; the first one reads "Quenmar" in
        // both languages.
        EXPECT_EQ(bar.actions().at(1)->text(), "File");
    }
    // "Fenster" lists both windows, the current one checked.
    const QStringList lines = menuLines(*barMenu(*delegate().mainWindow()->menuBar(), 5));
    // Skips the three fixed lines "Minimize", "Zoom" and the separator. The window opened last is
    // the current one, so the check mark is on the second entry.
    EXPECT_EQ(lines.mid(3), QStringList({delegate().windows().at(0)->window()->windowTitle(),
                                         "[x] " + delegate().windows().at(1)->window()->windowTitle()}));
}

TEST_F(MainMenuTest, WindowCommandsHideMinimiseAndZoom)
{
    withWindow();
    delegate().menuNewWindow();
    MenuCommands& commands = delegate().menuCommands();
    QMainWindow* window = delegate().mainWindow();
    // The zoom and minimise commands take no window argument, so one has to be active before they
    // are called.
    ASSERT_TRUE(activate(*window));
    commands.zoomWindow();
    EXPECT_TRUE(window->isMaximized());
    // The same command again undoes the first: zooming switches between maximised and normal.
    commands.zoomWindow();
    EXPECT_FALSE(window->isMaximized());
    commands.hideApplication();
    for (MainWindowController* controller : delegate().windows())
        EXPECT_FALSE(controller->window()->isVisible());
    // Brings back one window after all were hidden, which minimising then needs as its target.
    commands.showWindow(window);
    EXPECT_TRUE(window->isVisible());
    commands.minimizeWindow();
    EXPECT_TRUE(window->isMinimized());
}

// Clicking a title and closing its menu with Escape, by mouse then by arrow
// keys to the next title: the keys typed next reach the field that had the
// keyboard, not the bar's title search.
TEST_F(MainMenuTest, AMenuClosedWithEscapeGivesTheKeyboardBack)
{
    QMainWindow window;
    // The command does nothing: this test is about where the keyboard goes and never triggers an
    // item.
    const QList<MenuItem> items{MenuItem::command(QStringLiteral("Eins"), QStringLiteral("one"), [] {})};
    window.setMenuBar(MenuWidgets::makeBar({MenuItem::menu(QStringLiteral("Quenmar"), items),
                                            MenuItem::menu(QStringLiteral("Datei"), items)}));
    // The window takes ownership of its central widget, so the field is not deleted here.
    auto* field = new QLineEdit;
    window.setCentralWidget(field);
    window.resize(600, 300);
    ASSERT_TRUE(activate(window));
    field->setFocus();
    ASSERT_TRUE(waitWithEvents([&] { return field->hasFocus(); }));
    QMenuBar* bar = window.menuBar();
    // Both rounds use the same window and field, so the second starts from whatever state the
    // first left behind.
    for (const bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "to the next title first" : "closed at once");
        const QPoint title = bar->actionGeometry(bar->actions().first()).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, title);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, title);
        ASSERT_TRUE(waitWithEvents([] { return QApplication::activePopupWidget() != nullptr; }));
        if (walk) {
            // Remembered so that the wait below can tell the next title's menu from this one; any
            // open popup would otherwise satisfy it at once.
            QWidget* first = QApplication::activePopupWidget();
            QTest::keyClick(first, Qt::Key_Right);
            ASSERT_TRUE(waitWithEvents([&] {
                return QApplication::activePopupWidget() && QApplication::activePopupWidget() != first;
            }));
        }
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        // Without a window system the window is not made active again when
        // the menu closes.
        ASSERT_TRUE(waitWithEvents([] { return !QApplication::activePopupWidget(); }));
        ASSERT_TRUE(activate(window));
        // Waits for both conditions, as a closed menu alone does not mean that the field has the
        // keyboard again.
        ASSERT_TRUE(waitWithEvents([&] { return !QApplication::activePopupWidget() && field->hasFocus(); }))
            << "the keyboard stayed with " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nobody");
        // Types into whatever widget has the focus and not into the field directly. Sent to the
        // field, the text would arrive even if the bar had kept the keyboard.
        QTest::keyClicks(QApplication::focusWidget(), walk ? "nachher" : "vorher");
        QCoreApplication::processEvents();
    }
    // The field is not cleared between rounds, so it holds "vorher" from the first and "nachher"
    // from the second. A round whose keys went elsewhere would leave its word out.
    EXPECT_EQ(field->text(), "vorhernachher");
}
