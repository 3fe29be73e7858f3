#pragma once

#include "settings/Debounce.h"
#include "settings/LocalSettingsSection.h"

namespace quenmar {

class LocalModelRows;
class LocalTextField;
class SettingRow;

// The llama.cpp provider: its switch, the path of llama-server, a model
// folder and the address of a running server, all sharing one delayed
// refresh; its status, its models and how to get more.
class LlamaCppSettings : public LocalSettingsSection {
    Q_OBJECT
public:
    explicit LlamaCppSettings(LocalModelsAccess& access, QWidget* parent = nullptr);

    LocalTextField* binaryField() const { return m_binary; }
    LocalTextField* dirField() const { return m_dir; }
    LocalTextField* urlField() const { return m_url; }
    // The path field's placeholder: the llama-server found, or "nicht gefunden".
    static QString binaryPlaceholder(const QString& found, const QString& home);

protected:
    QList<QWidget*> currentRows() override;

private:
    LocalTextField* field(const QString& placeholder, const QString& text, void (*store)(const QString&));

    Debounce m_debounce;
    SettingRow* m_switch;
    LocalTextField* m_binary;
    LocalTextField* m_dir;
    LocalTextField* m_url;
    QList<QWidget*> m_fieldRows;
    SettingRow* m_status;
    LocalModelRows* m_models;
    QWidget* m_hint;
};

}  // namespace quenmar
