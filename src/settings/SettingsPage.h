#pragma once

#include "settings/SettingRow.h"
#include "settings/SettingsMenuPicker.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsSection.h"

namespace quenmar {

class IntSlider;

// A page of the settings overlay: one section whose rows are each a label
// and a control over one setting, bound through the model. The controls
// read the store again after every applied change.
class SettingsPage : public SettingsSection {
    Q_OBJECT
public:
    SettingsModel& model() const { return m_model; }
    // The row with this label; none when the page has no such row.
    SettingRow* rowTitled(const QString& label) const;

protected:
    SettingsPage(SettingsModel& model, const QString& title, const QString& note, QWidget* parent = nullptr);

    SettingRow* row(const QString& label, QWidget* control);
    SettingRow* onOff(const QString& label, SettingsBinding<bool> binding);
    template <class T>
    SettingRow* menu(const QString& label, SettingsBinding<T> binding,
                     std::function<QList<std::pair<T, QString>>()> options)
    {
        return picker(label, SettingsMenuPicker::make<T>(std::move(binding), std::move(options)));
    }
    SettingRow* picker(const QString& label, SettingsMenuPicker* control);
    SettingRow* slider(const QString& label, IntSlider* control);

private:
    SettingsModel& m_model;
    QList<SettingRow*> m_rows;
};

}  // namespace quenmar
