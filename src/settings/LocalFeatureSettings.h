#pragma once

#include "localmodels/LocalFeature.h"
#include "settings/LocalSettingsSection.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

namespace quenmar {

class SettingRow;
class SettingsMenuPicker;

// "Modelle für Funktionen": per feature its switch and its model among those
// the store knows, the quick start's extra switch, and for session titles a
// one-click download of the recommended model.
class LocalFeatureSettings : public LocalSettingsSection {
    Q_OBJECT
public:
    using Options = QList<std::pair<QString, QString>>;

    explicit LocalFeatureSettings(LocalModelsAccess& access, QWidget* parent = nullptr);

    // The choices of the feature's model menu, in menu order.
    Options modelOptions(LocalFeature feature) const;
    // The model offered for download, while it is neither there nor loading.
    std::optional<LocalModelRef> recommendation(LocalFeature feature) const;
    SettingsMenuPicker* modelPicker(LocalFeature feature) const { return m_pickers.value(feature.value()); }
    SettingRow* recommendedRow() const { return m_recommendedRow; }

protected:
    QList<QWidget*> currentRows() override;

private:
    SettingRow* recommendedRowFor(LocalFeature feature);
    void readPisDefault();

    QMap<LocalFeature::Case, QList<QWidget*>> m_rows;
    QMap<LocalFeature::Case, SettingsMenuPicker*> m_pickers;
    SettingRow* m_recommendedRow = nullptr;
    // Pi's own default model, once its settings were read.
    std::optional<QString> m_pisDefault;
};

}  // namespace quenmar
