#pragma once

#include <QList>

namespace quenmar {

class SettingsBlock;
class SettingsModel;

// The pages of the settings overlay in their one order: sessions, Claude,
// accounts, appearance, customize, tree, updates, auto mode, confirmations,
// Ollama, llama.cpp, local features, then the keys in two parts. A page
// that is not built yet keeps its place in the table and is left out.
class SettingsSections {
public:
    struct Page {
        const char* name;
        SettingsBlock* (*make)(SettingsModel& model);
    };
    static const QList<Page>& table();
    // New blocks over `model`, in order; the caller takes them.
    static QList<SettingsBlock*> make(SettingsModel& model);
};

}  // namespace quenmar
