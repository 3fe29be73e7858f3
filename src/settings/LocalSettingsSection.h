#pragma once

#include "model/LocalProviderKind.h"
#include "settings/LocalFlags.h"
#include "settings/SettingsSection.h"

#include <QList>

#include <functional>
#include <optional>

namespace quenmar {

class Debounce;
class LocalModelsAccess;
class LocalTextField;
class SettingRow;

// A section of the local-model settings. Its rows follow the store and the
// section's own writes: on every `changed` of the store and every bump of its
// flags it lists its rows again, keeping the fields and switches it holds
// and making the list rows anew.
class LocalSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    LocalModelsAccess& access() const { return m_access; }
    LocalFlags& flags() const { return *m_flags; }
    // The row with this title among those shown now.
    SettingRow* rowTitled(const QString& title) const;
    QList<QWidget*> shownRows() const;

protected:
    LocalSettingsSection(LocalModelsAccess& access, const QString& title, const QString& note,
                         QWidget* parent = nullptr);

    // The rows as they should stand now, in order.
    virtual QList<QWidget*> currentRows() = 0;
    // A row the section holds for its whole life, listed or not.
    template <class Row>
    Row* keep(Row* row)
    {
        m_kept.append(row);
        return row;
    }
    void reread();
    // Checks the provider once `debounce` has waited `seconds`, even after
    // the section is gone.
    void refreshLater(Debounce& debounce, LocalProviderKind provider, double seconds);
    // A field of one of the provider's settings: what is typed is stored
    // once the typing pauses, on Return, on leaving and on closing (see
    // `FieldCommit::typed`), and the provider is checked right after.
    void storeWhenCommitted(LocalTextField* field, Debounce& debounce, LocalProviderKind provider,
                            std::function<void(const QString&)> store);
    // The provider switched on or off: what waits in its fields is stored
    // first, then it is checked at once.
    void switchProvider(Debounce& debounce, LocalProviderKind provider, const std::function<void()>& store);
    // Checks the provider each time the section comes into view.
    void refreshWhenShown(LocalProviderKind provider) { m_shownRefresh = provider; }
    void showEvent(QShowEvent* event) override;

private:
    void placeRows(const QList<QWidget*>& rows);

    LocalModelsAccess& m_access;
    LocalFlags* m_flags;
    QList<QWidget*> m_kept;
    std::optional<LocalProviderKind> m_shownRefresh;
};

}  // namespace quenmar
