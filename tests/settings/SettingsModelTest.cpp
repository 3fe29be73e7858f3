// The model behind the overlay: bindings with their after-change step, the
// trimmed texts, the font list, the four small pages and the shortcut
// recorder, over a fresh profile.
#include "core/ClaudeLaunch.h"
#include "model/Hotkey.h"
#include "model/Settings.h"
#include "settings/AsksSettings.h"
#include "settings/AutoModeSettings.h"
#include "settings/ClaudeSettings.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsTable.h"
#include "settings/TreeSettings.h"
#include "settings/UpdatesSettings.h"

#include "SettingsFixture.h"
#include "support/QtPrint.h"

#include <QKeyEvent>
#include <QLabel>

using namespace quenmar;

namespace {

// Holds a model with counters on its two hooks: the size read by each after-change step, and the
// recorder's beeps. A write and its step are separate events, so a test checks the store right
// after the call and waits on revision() before it looks at the steps.
class SettingsModelTest : public test::SettingsFixture {
protected:
    SettingsModelTest()
    {
        model->onApply = [this] {
            // The write has returned before the step runs.
            appliedWith.append(Settings::terminalFontSize());
        };
        model->beep = [this] { ++beeps; };
    }

    // Takes the text of a label inside each row's control, in table order. The casts are
    // unchecked: the page must consist of SettingRow entries whose controls hold a QLabel.
    static QStringList labels(const SettingsPage& page)
    {
        QStringList shown;
        for (QWidget* r : page.table().rows())
            shown.append(static_cast<SettingRow*>(r)->control()->findChild<QLabel*>()->text());
        return shown;
    }
    // Finds the row by its visible title. Neither the lookup nor the cast is checked, so the row
    // must exist and its control must be a menu picker.
    static SettingsMenuPicker& picker(const SettingsPage& page, const QString& label)
    {
        return *static_cast<SettingsMenuPicker*>(page.rowTitled(label)->control());
    }
    // Hands the event straight to the recorder, without a window or focus. True means the recorder
    // took the key, false that it is left to others.
    bool press(int key, Qt::KeyboardModifiers mods, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        return model->recordKey(event);
    }
    static Hotkey bound(HotkeyAction action) { return Hotkey::currentBindings().at(action); }

    // Held by pointer so that a test can destroy the model halfway and go on with a binding taken
    // from it.
    std::unique_ptr<SettingsModel> model = std::make_unique<SettingsModel>();
    QList<double> appliedWith;
    int beeps = 0;
};

TEST_F(SettingsModelTest, BindingWritesAtOnceAndAppliesOnceLater)
{
    const auto size = model->binding(&Settings::terminalFontSize, &Settings::setTerminalFontSize);
    EXPECT_EQ(size.get(), 12);
    // The setter runs at once, the step later: the stored size already reads 14 while no step is
    // noted and the revision is still 0.
    size.set(14);
    EXPECT_EQ(Settings::terminalFontSize(), 14);
    EXPECT_TRUE(appliedWith.isEmpty());
    EXPECT_EQ(model->revision(), 0);
    ASSERT_TRUE(test::waitFor([&] { return model->revision() == 1; }));
    // Waiting for revision 1 alone would miss a surplus second step; settling gives one time to
    // show before the counts are compared.
    settle();
    EXPECT_EQ(appliedWith, QList<double>{14});
    EXPECT_EQ(model->revision(), 1);

    // The setter's clamp holds.
    size.set(80);
    EXPECT_EQ(size.get(), 72);
}

TEST_F(SettingsModelTest, WriteAfterTheModelWentStillStores)
{
    const auto updates = model->binding(&Settings::checkForUpdates, &Settings::setCheckForUpdates);
    updates.set(false);
    // The step for the first write is still outstanding when the model goes. It has to be dropped,
    // or it would reach into a destroyed object; the value is stored already.
    model.reset();
    settle();
    EXPECT_EQ(stored("checkForUpdates"), false);
    updates.set(true);
    EXPECT_EQ(stored("checkForUpdates"), true);
    EXPECT_TRUE(appliedWith.isEmpty());
}

TEST_F(SettingsModelTest, BlankStartFolderKeepsTheStoredOneYetApplies)
{
    Settings::setStartFolder(QStringLiteral("/srv/code"));
    const QString before = Settings::startFolder();
    // Spaces and a line break trim to nothing, which does not replace the stored folder. The step
    // runs all the same, taking the revision from 0 to 1.
    model->setStartFolder(QStringLiteral("  \n "));
    EXPECT_EQ(Settings::startFolder(), before);
    ASSERT_TRUE(test::waitFor([&] { return model->revision() == 1; }));
    EXPECT_EQ(appliedWith.size(), 1);

    // Two texts exist from here on: the store gets the trimmed command, the model keeps what was
    // typed, spaces and line break included.
    model->setEditorCommand(QStringLiteral("  code -w \n"));
    EXPECT_EQ(Settings::editorCommand(), QStringLiteral("code -w"));
    EXPECT_EQ(model->editorCommand(), QStringLiteral("  code -w \n"));
}

TEST_F(SettingsModelTest, MissingStoredFontComesFirst)
{
    Settings::setTerminalFontName(QStringLiteral("Gibt-Es-Nicht-Mono"));
    // Built after the name was stored, so its list must make room for a font that is not
    // installed. That entry has the stored name in both fields.
    SettingsModel fresh;
    ASSERT_FALSE(fresh.fonts().isEmpty());
    EXPECT_EQ(fresh.fonts().first(), (Settings::FontFamily{QStringLiteral("Gibt-Es-Nicht-Mono"), QStringLiteral("Gibt-Es-Nicht-Mono")}));
}

// Pins the defaults as a user reads them, row by row. A changed default, a moved row or a reworded
// choice fails here.
TEST_F(SettingsModelTest, PagesShowAFreshProfile)
{
    TreeSettings tree(*model);
    UpdatesSettings updates(*model);
    AutoModeSettings autoMode(*model);
    AsksSettings asks(*model);
    ClaudeSettings claude(*model);
    EXPECT_EQ(labels(claude), (QStringList{"an", "aus", "Standard", "Standard", "Standard", "an"}));
    EXPECT_EQ(labels(tree), (QStringList{"Klassisch", "an", "an", "aus", "alle", "nur wartet"}));
    EXPECT_EQ(labels(updates), QStringList{"an"});
    EXPECT_EQ(labels(autoMode), (QStringList{"alle Sessions", "wartende"}));
    EXPECT_EQ(labels(asks), QStringList(5, QStringLiteral("an")));
    EXPECT_EQ(asks.table().rows().size(), 5);
    EXPECT_EQ(static_cast<SettingRow*>(asks.table().rows().last())->titleLabel()->text(),
              QStringLiteral("Hintergrund-Sessions übernehmen"));
}

TEST_F(SettingsModelTest, StandardModelStoresTheEmptyTextAndStartsWithoutTheOption)
{
    ClaudeSettings page(*model);
    SettingsMenuPicker& models = picker(page, QStringLiteral("Modell"));
    EXPECT_EQ(models.entryLabels(),
              (QStringList{"Standard", "fable", "opus", "claude-opus-4-8[1m]", "sonnet", "haiku"}));
    models.choose(2);
    EXPECT_EQ(stored("claude.model"), QStringLiteral("opus"));
    auto options = claudeLaunchOptions(false, {}, Settings::claudeModel().toStdString(), {});
    EXPECT_EQ(options, (std::vector<std::string>{"--model", "opus"}));
    ASSERT_TRUE(test::waitFor([&] { return model->revision() == 1; }));
    EXPECT_EQ(models.label()->text(), QStringLiteral("opus"));

    // Entry 0 is a label with no model name behind it: the launch options come out empty instead
    // of passing Standard to --model.
    models.choose(0);
    EXPECT_EQ(stored("claude.model"), QString());
    options = claudeLaunchOptions(false, {}, Settings::claudeModel().toStdString(), {});
    EXPECT_TRUE(options.empty());
    ASSERT_TRUE(test::waitFor([&] { return model->revision() == 2; }));
    EXPECT_EQ(models.label()->text(), QStringLiteral("Standard"));
}

// One choice covers two flags, and the write of each brings its own step, so a single pick moves
// the revision by 2.
TEST_F(SettingsModelTest, AutoShowWritesTwoSettingsWithTwoSteps)
{
    AutoModeSettings page(*model);
    SettingsMenuPicker& shows = picker(page, QStringLiteral("Zeigt"));
    EXPECT_EQ(shows.entryLabels(),
              (QStringList{"wartende", "arbeitende", "wartende und arbeitende", "keine"}));
    shows.choose(3);
    EXPECT_EQ(stored("auto.waiting"), false);
    EXPECT_EQ(stored("auto.running"), false);
    ASSERT_TRUE(test::waitFor([&] { return model->revision() == 2; }));
    settle();
    EXPECT_EQ(model->revision(), 2);
    EXPECT_EQ(appliedWith.size(), 2);
    EXPECT_EQ(shows.label()->text(), QStringLiteral("keine"));
    shows.choose(1);
    EXPECT_EQ(stored("auto.waiting"), false);
    EXPECT_EQ(stored("auto.running"), true);
}

TEST_F(SettingsModelTest, ControlsReadTheStoreAfterEveryChange)
{
    // An unknown stored value must not leave the picker blank; it shows alle, as a fresh profile
    // does.
    store(QStringLiteral("sounds"), QStringLiteral("loud"));
    TreeSettings tree(*model);
    EXPECT_EQ(picker(tree, QStringLiteral("Sounds")).label()->text(), QStringLiteral("alle"));
    AsksSettings asks(*model);
    SettingsMenuPicker& quit = picker(asks, Settings::askLabel(Settings::Ask::quit));
    quit.choose(1);
    EXPECT_EQ(stored("ask.quit"), false);
    // Written elsewhere, shown after the next applied change.
    Settings::setSidebarStyle(Settings::SidebarStyle::compact);
    // A direct write to Settings goes past the model and brings no step, so one is asked for by
    // hand. It is not merged with the step from the pick above: the revision reaches 2.
    model->afterChange();
    ASSERT_TRUE(test::waitFor([&] { return model->revision() == 2; }));
    EXPECT_EQ(picker(tree, QStringLiteral("Design des Baums")).label()->text(), QStringLiteral("Kompakt"));
}

// Alt+N belongs to nextSession until zoom records it. The old holder is emptied so that the key
// has one action, and the two changed bindings bring two steps.
TEST_F(SettingsModelTest, RecordingTakesTheKeyFromItsHolder)
{
    model->startRecording(HotkeyAction::zoom);
    EXPECT_TRUE(press(Qt::Key_N, Qt::AltModifier, QStringLiteral("n")));
    EXPECT_EQ(bound(HotkeyAction::zoom), (Hotkey{Hotkey::option, QStringLiteral("n")}));
    EXPECT_TRUE(bound(HotkeyAction::nextSession).isEmpty());
    EXPECT_FALSE(model->recording());
    ASSERT_TRUE(test::waitFor([&] { return model->revision() == 2; }));
    settle();
    EXPECT_EQ(appliedWith.size(), 2);
    // Recording ended: keys pass again.
    EXPECT_FALSE(press(Qt::Key_M, Qt::AltModifier, QStringLiteral("m")));
}

// Zoom already has Alt+Z. Taking a key from its holder must not empty the action being recorded;
// the revision still moves by 2, as when the holder changes.
TEST_F(SettingsModelTest, RecordingTheKeyAnActionHasKeepsIt)
{
    model->startRecording(HotkeyAction::zoom);
    EXPECT_TRUE(press(Qt::Key_Z, Qt::AltModifier, QStringLiteral("z")));
    EXPECT_EQ(bound(HotkeyAction::zoom), HotkeyAction(HotkeyAction::zoom).defaultHotkey());
    ASSERT_TRUE(test::waitFor([&] { return model->revision() == 2; }));
}

TEST_F(SettingsModelTest, RecorderRefusesKeysAndGoesOn)
{
    model->menuKeyOwner = [](QKeyCombination key) -> std::optional<QString> {
        if (key == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V))
            return QStringLiteral("Einfügen");
        return std::nullopt;
    };
    // One refused key press. An empty error means that the recorder beeps but gives no reason.
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        const char* error;
    };
    // First come keys without a real modifier, as Shift alone does not count for a letter, then
    // keys held by the terminal, the desktop and a menu entry. Ctrl+R carries a control character
    // as its text, not the letter.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", ""},
        {Qt::Key_A, Qt::ShiftModifier, "A", ""},
        {Qt::Key_R, Qt::ControlModifier, "\x12", "gehört dem Terminal"},
        {Qt::Key_B, Qt::AltModifier, "b", "gehört dem Terminal"},
        {Qt::Key_Backspace, Qt::ControlModifier, "", "gehört dem Terminal"},
        {Qt::Key_F4, Qt::AltModifier, "", "gehört dem Desktop"},
        {Qt::Key_T, Qt::ControlModifier | Qt::AltModifier, "t", "gehört dem Desktop"},
        {Qt::Key_K, Qt::MetaModifier | Qt::AltModifier, "k", "gehört dem Desktop"},
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V", "gehört zu „Einfügen“"},
    };
    model->startRecording(HotkeyAction::zoom);
    const auto before = Hotkey::currentBindings();
    for (const Case& c : cases) {
        // A refused key is still taken, so it does not act elsewhere, and the recording goes on
        // without a new start.
        EXPECT_TRUE(press(c.key, c.mods, QString::fromUtf8(c.text))) << c.key;
        EXPECT_TRUE(model->recording()) << c.key;
        if (*c.error)
            EXPECT_TRUE(model->errorText().contains(QString::fromUtf8(c.error))) << model->errorText().toStdString();
        else
            EXPECT_TRUE(model->errorText().isEmpty()) << model->errorText().toStdString();
    }
    EXPECT_EQ(beeps, static_cast<int>(std::size(cases)));
    EXPECT_EQ(Hotkey::currentBindings(), before);
    // A modifier on its own is no key: no beep, and the reason stays.
    EXPECT_TRUE(press(Qt::Key_Control, Qt::ControlModifier));
    EXPECT_EQ(beeps, static_cast<int>(std::size(cases)));
    EXPECT_FALSE(model->errorText().isEmpty());
}

// A function key is accepted without a modifier, unlike a plain letter, and Shift is kept as part
// of it: F5 and Shift+F5 are two different bindings.
TEST_F(SettingsModelTest, FunctionKeysWithAndWithoutShift)
{
    model->startRecording(HotkeyAction::zoom);
    EXPECT_TRUE(press(Qt::Key_F5, Qt::NoModifier));
    EXPECT_EQ(bound(HotkeyAction::zoom), (Hotkey{0, QStringLiteral("F5")}));
    model->startRecording(HotkeyAction::zoom);
    EXPECT_TRUE(press(Qt::Key_F5, Qt::ShiftModifier));
    EXPECT_EQ(bound(HotkeyAction::zoom), (Hotkey{Hotkey::shift, QStringLiteral("F5")}));
    EXPECT_EQ(beeps, 0);
}

TEST_F(SettingsModelTest, EscapeEndsAndBackspaceUnbinds)
{
    model->startRecording(HotkeyAction::zoom);
    EXPECT_TRUE(press(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(model->recording());
    EXPECT_EQ(bound(HotkeyAction::zoom), HotkeyAction(HotkeyAction::zoom).defaultHotkey());

    model->startRecording(HotkeyAction::zoom);
    EXPECT_TRUE(press(Qt::Key_Backspace, Qt::NoModifier));
    EXPECT_TRUE(bound(HotkeyAction::zoom).isEmpty());
    EXPECT_FALSE(model->recording());

    // With command held, ⌫ is a key like any other.
    model->startRecording(HotkeyAction::zoom);
    // Ctrl and Shift together stand for command: the stored hotkey has the command flag and no
    // shift flag. Ctrl+Backspace without Shift belongs to the terminal and is refused.
    EXPECT_TRUE(press(Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(bound(HotkeyAction::zoom), (Hotkey{Hotkey::command, QStringLiteral("⌫")}));
}

TEST_F(SettingsModelTest, StartingAnotherRecordingEndsTheFirst)
{
    model->startRecording(HotkeyAction::zoom);
    // Nothing ends the first recording explicitly. The second start replaces it, so the next key
    // goes to nextWaiting while zoom keeps its default.
    model->startRecording(HotkeyAction::nextWaiting);
    EXPECT_EQ(model->recording(), HotkeyAction(HotkeyAction::nextWaiting));
    EXPECT_TRUE(press(Qt::Key_Y, Qt::AltModifier, QStringLiteral("y")));
    EXPECT_EQ(bound(HotkeyAction::zoom), HotkeyAction(HotkeyAction::zoom).defaultHotkey());
    EXPECT_EQ(bound(HotkeyAction::nextWaiting), (Hotkey{Hotkey::option, QStringLiteral("y")}));
}

}  // namespace
