/*
 * Makes the blocks of the settings overlay from one table that fixes their order. Each entry pairs
 * a name with a function pointer, and `make` calls these in turn on the same model. The function
 * templates bring constructors that take different arguments to the one signature the table needs.
 */
#include "settings/SettingsSections.h"

#include "settings/AccountsSettings.h"
#include "settings/AppearanceSettings.h"
#include "settings/AsksSettings.h"
#include "settings/AutoModeSettings.h"
#include "settings/ClaudeSettings.h"
#include "settings/CustomizeSettings.h"
#include "settings/HotkeySettings.h"
#include "settings/LlamaCppSettings.h"
#include "settings/LocalFeatureSettings.h"
#include "settings/OllamaSettings.h"
#include "settings/SessionsSettings.h"
#include "settings/TreeSettings.h"
#include "settings/UpdatesSettings.h"

namespace quenmar {

namespace {

// A constructor has no address to put in the table, so each block type gets its own instance of
// this function.
template <class Block>
SettingsBlock* makeBlock(SettingsModel& model)
{
    return new Block(model);
}

// For blocks that work on the model's `localModels()` instead of the model itself.
template <class Block>
SettingsBlock* makeLocal(SettingsModel& model)
{
    return new Block(model.localModels());
}

// A plain function pointer can't carry a captured value, so the part is a template argument and
// each part becomes a function of its own.
template <HotkeySettings::Part part>
SettingsBlock* makeHotkeys(SettingsModel& model)
{
    return new HotkeySettings(model, part);
}

}  // namespace

const QList<SettingsSections::Page>& SettingsSections::table()
{
    // Built once, on the first call. Moving an entry moves its page in the overlay.
    static const QList<Page> pages{
        {"sessions", &makeBlock<SessionsSettings>},
        {"claude", &makeBlock<ClaudeSettings>},
        {"accounts", &makeBlock<AccountsSettings>},
        {"appearance", &makeBlock<AppearanceSettings>},
        {"customize", &makeBlock<CustomizeSettings>},
        {"tree", &makeBlock<TreeSettings>},
        {"updates", &makeBlock<UpdatesSettings>},
        {"autoMode", &makeBlock<AutoModeSettings>},
        {"asks", &makeBlock<AsksSettings>},
        {"ollama", &makeLocal<OllamaSettings>},
        {"llamaCpp", &makeLocal<LlamaCppSettings>},
        {"localFeatures", &makeLocal<LocalFeatureSettings>},
        {"hotkeysNavigation", &makeHotkeys<HotkeySettings::Part::navigation>},
        {"hotkeysTiles", &makeHotkeys<HotkeySettings::Part::tiles>},
    };
    return pages;
}

QList<SettingsBlock*> SettingsSections::make(SettingsModel& model)
{
    QList<SettingsBlock*> blocks;
    for (const Page& page : table()) {
        // A null `make` adds no block, so positions in the result would then no longer equal
        // positions in the table.
        if (page.make)
            blocks.append(page.make(model));
    }
    return blocks;
}

}  // namespace quenmar
