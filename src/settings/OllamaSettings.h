#pragma once

#include "settings/Debounce.h"
#include "settings/KeptRows.h"
#include "settings/LocalPullRows.h"
#include "settings/LocalSettingsSection.h"

class QAbstractButton;

namespace quenmar {

class LocalModelRows;
struct OllamaSearchHit;
class LocalTextField;
class SettingRow;

// The Ollama provider: its switch and address, its status and models, a
// download by name with the running downloads, and the model library
// search that fills the download field.
class OllamaSettings : public LocalSettingsSection {
    Q_OBJECT
public:
    static constexpr int shownHits = 8;
    static constexpr int shownTags = 6;

    explicit OllamaSettings(LocalModelsAccess& access, QWidget* parent = nullptr);

    LocalTextField* urlField() const { return m_url; }
    LocalTextField* pullField() const { return m_pullName; }
    LocalTextField* searchField() const { return m_query; }
    QAbstractButton* pullButton() const { return m_pullButton; }
    LocalModelRows& modelRows() const { return *m_models; }

protected:
    QList<QWidget*> currentRows() override;

private:
    QWidget* pullControl();
    void pull();
    QWidget* hitRow(const OllamaSearchHit& hit);

    Debounce m_debounce;
    Debounce m_searchDebounce;
    SettingRow* m_switch;
    LocalTextField* m_url;
    LocalTextField* m_pullName = nullptr;
    LocalTextField* m_query;
    QAbstractButton* m_pullButton = nullptr;
    SettingRow* m_urlRow;
    SettingRow* m_status;
    SettingRow* m_pullRow;
    SettingRow* m_searchRow;
    LocalModelRows* m_models;
    LocalPullRows m_pulls;
    KeptRows m_hitRows;
};

}  // namespace quenmar
