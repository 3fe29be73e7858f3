/*
 * Builds the rows of a settings page and keeps their controls in step with the model. `onOff`
 * hands its control to `picker`; `picker` and `slider` connect theirs to `revisionChanged`, so it
 * reads its value again after a change, and end in `row`, which wraps the control and records the
 * row for `rowTitled`.
 */
#include "settings/SettingsPage.h"

#include "settings/IntSlider.h"
#include "ui/ElidedLabel.h"

#include <QLabel>

namespace quenmar {

SettingsPage::SettingsPage(SettingsModel& model, const QString& title, const QString& note, QWidget* parent)
    : SettingsSection(parent, title, note), m_model(model)
{
}

SettingRow* SettingsPage::rowTitled(const QString& label) const
{
    // The match is exact and against the translated text on screen; of two rows with the same
    // label, the one made first is found.
    for (SettingRow* r : m_rows) {
        if (r->titleLabel()->text() == label)
            return r;
    }
    return nullptr;
}

SettingRow* SettingsPage::row(const QString& label, QWidget* control)
{
    auto* made = new SettingRow(label, control);
    // This only records the row. It appears on the page once the page passes it to `setRows`.
    m_rows.append(made);
    return made;
}

SettingRow* SettingsPage::onOff(const QString& label, SettingsBinding<bool> binding)
{
    return picker(label, SettingsMenuPicker::onOff(std::move(binding)));
}

SettingRow* SettingsPage::picker(const QString& label, SettingsMenuPicker* control)
{
    connect(&m_model, &SettingsModel::revisionChanged, control, &SettingsMenuPicker::refresh);
    return row(label, control);
}

SettingRow* SettingsPage::slider(const QString& label, IntSlider* control)
{
    connect(&m_model, &SettingsModel::revisionChanged, control, &IntSlider::refresh);
    return row(label, control);
}

}  // namespace quenmar
