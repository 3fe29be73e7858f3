#include "settings/SettingsSections.h"

#include "settings/AsksSettings.h"
#include "settings/AutoModeSettings.h"
#include "settings/TreeSettings.h"
#include "settings/UpdatesSettings.h"

namespace quenmar {

namespace {

template <class Block>
SettingsBlock* makeBlock(SettingsModel& model)
{
    return new Block(model);
}

}  // namespace

const QList<SettingsSections::Page>& SettingsSections::table()
{
    static const QList<Page> pages{
        {"sessions", nullptr},
        {"claude", nullptr},
        {"accounts", nullptr},
        {"appearance", nullptr},
        {"customize", nullptr},
        {"tree", &makeBlock<TreeSettings>},
        {"updates", &makeBlock<UpdatesSettings>},
        {"autoMode", &makeBlock<AutoModeSettings>},
        {"asks", &makeBlock<AsksSettings>},
        {"ollama", nullptr},
        {"llamaCpp", nullptr},
        {"localFeatures", nullptr},
        {"hotkeysNavigation", nullptr},
        {"hotkeysTiles", nullptr},
    };
    return pages;
}

QList<SettingsBlock*> SettingsSections::make(SettingsModel& model)
{
    QList<SettingsBlock*> blocks;
    for (const Page& page : table()) {
        if (page.make)
            blocks.append(page.make(model));
    }
    return blocks;
}

}  // namespace quenmar
