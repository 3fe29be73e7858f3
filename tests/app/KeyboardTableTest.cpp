// The keyboard rules over everything the application binds: the hotkeys,
// every key the menus show and the sheets' own keys.
#include "app/AppDelegate.h"
#include "model/SettingsDefaults.h"
#include "ui/FolderInput.h"

#include "support/KeyboardRules.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quenmar;

namespace {

TEST(KeyboardTable, HotkeysAndMenuKeysKeepTheKeyboardRules)
{
    test::TempHome home;
    std::filesystem::create_directories(home.dataFolder());
    SettingsDefaults settings{QString::fromStdString((home.configHome() / "table-test.json").string())};
    SettingsDefaults::Redirect redirect{settings};
    AppDelegate delegate;
    delegate.mainMenu().rebuild();

    test::NamedKeys table;
    for (const auto& [action, binding] : Hotkey::currentBindings()) {
        if (const auto combination = binding.linuxCombination())
            table.emplace_back(action.rawValue(), *combination);
    }
    const qsizetype hotkeys = qsizetype(table.size());
    for (const MenuItem& item : delegate.mainMenu().allItems()) {
        // The keyboard actions' items show the hotkeys above.
        if (item.key && item.action != QLatin1StringView("menuHotkey"))
            table.emplace_back(item.action, *item.key);
    }
    // The sheets' own key: the folder chooser of the new-session and the
    // group sheets. (Return and command-Return confirm in every panel, as
    // the panel's own keys before any other.)
    table.emplace_back(QStringLiteral("folder chooser"), *FolderInput::openKey().linuxCombination());
    EXPECT_EQ(hotkeys, 46);
    EXPECT_GT(qsizetype(table.size()), hotkeys + 20);
    EXPECT_EQ(test::keyboardRuleViolations(table), QStringList());
}

}  // namespace
