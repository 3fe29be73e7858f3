/*
 * Keeps a section's rows in step with the store and with its own writes. Both the store's
 * `changed` and the flags' counter lead to `reread`, which asks the subclass for `currentRows`,
 * places them if the list differs and refreshes the pickers. Provider checks run through a
 * debounce that the subclass owns.
 */
#include "settings/LocalSettingsSection.h"

#include "settings/Debounce.h"
#include "settings/FieldCommit.h"
#include "settings/LocalModelsAccess.h"
#include "settings/LocalTextField.h"
#include "settings/SettingRow.h"
#include "settings/SettingsMenuPicker.h"
#include "settings/SettingsTable.h"
#include "ui/ElidedLabel.h"

#include <QLabel>
#include <QPointer>
#include <QShowEvent>

namespace quenmar {

LocalSettingsSection::LocalSettingsSection(LocalModelsAccess& access, const QString& title, const QString& note,
                                           QWidget* parent)
    : SettingsSection(parent, title, note), m_access(access), m_flags(new LocalFlags(this))
{
    // Only connects; the subclass calls `reread` itself once its rows are built.
    connect(m_flags, &LocalFlags::tickChanged, this, &LocalSettingsSection::reread);
    connect(&access, &LocalModelsAccess::changed, this, &LocalSettingsSection::reread);
}

SettingRow* LocalSettingsSection::rowTitled(const QString& title) const
{
    for (QWidget* row : shownRows()) {
        auto* settingRow = qobject_cast<SettingRow*>(row);
        if (settingRow && settingRow->titleLabel()->text() == title)
            return settingRow;
    }
    return nullptr;
}

QList<QWidget*> LocalSettingsSection::shownRows() const
{
    return listedRows();
}

void LocalSettingsSection::refreshLater(Debounce& debounce, LocalProviderKind provider, double seconds)
{
    // Captures the store through a guarded pointer and not the section, so a waiting check depends
    // only on the store.
    debounce.schedule(seconds, [access = QPointer(&m_access), provider] {
        if (access)
            access->refresh(provider);
    });
}

void LocalSettingsSection::storeWhenCommitted(LocalTextField* field, Debounce& debounce, LocalProviderKind provider,
                                              std::function<void(const QString&)> store)
{
    // The callback holds `debounce` by reference, so it must live as long as the field can still
    // commit; a member of the section does.
    FieldCommit::typed(field->edit(), m_access.clock(),
                       [this, &debounce, provider, store = std::move(store)](const QString& text) {
                           // Stored before the check is scheduled, so the check meets the new
                           // value.
                           store(text);
                           refreshLater(debounce, provider, 0);
                       });
}

void LocalSettingsSection::switchProvider(Debounce& debounce, LocalProviderKind provider,
                                          const std::function<void()>& store)
{
    FieldCommit::commitAll(this);
    store();
    refreshLater(debounce, provider, 0);
}

void LocalSettingsSection::showEvent(QShowEvent* event)
{
    SettingsSection::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window
    // returns, and start no check.
    if (m_shownRefresh && !event->spontaneous())
        m_access.refresh(*m_shownRefresh);
}

void LocalSettingsSection::reread()
{
    const QList<QWidget*> rows = currentRows();
    // Rows that stayed were brought up to date in place.
    if (rows != listedRows())
        placeRows(rows);
    // Runs even when the rows stay the same, since a stored value or the options may have changed.
    for (SettingsMenuPicker* picker : findChildren<SettingsMenuPicker*>())
        picker->refresh();
}

void LocalSettingsSection::placeRows(const QList<QWidget*>& rows)
{
    // New rows take the width the columns gave the others.
    int width = SettingRow::defaultControlWidth;
    // The first kept setting row stands for all; without one the default width applies.
    for (QWidget* kept : std::as_const(m_kept)) {
        if (auto* row = qobject_cast<SettingRow*>(kept)) {
            width = row->controlWidth();
            break;
        }
    }
    for (QWidget* row : rows) {
        if (auto* settingRow = qobject_cast<SettingRow*>(row))
            settingRow->setControlWidth(width);
    }
    // Kept rows that are not listed now move to the section, hidden, before `setRows` replaces the
    // listing. This gives a row that was never placed an owner and leaves the pickers inside it
    // within reach of `findChildren`.
    for (QWidget* kept : std::as_const(m_kept)) {
        if (!rows.contains(kept) && kept->parentWidget() != this) {
            kept->hide();
            kept->setParent(this);
        }
    }
    setRows(rows);
}

}  // namespace quenmar
