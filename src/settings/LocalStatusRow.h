#pragma once

#include "model/LocalProviderKind.h"
#include "settings/SettingRow.h"
#include "ui/ElidedLabel.h"

class QAbstractButton;
class QProgressBar;

namespace quenmar {

class LocalModelsAccess;

// "Status" of one provider: ready in the accent, failed in the error colour
// with `hint` in the tool tip, "prüft …" while it checks, else "aus"; and
// "Neu laden".
class LocalStatusRow : public SettingRow {
    Q_OBJECT
public:
    LocalStatusRow(LocalModelsAccess& access, LocalProviderKind provider, const QString& hint,
                   QWidget* parent = nullptr);

    ElidedLabel* statusLabel() const { return m_label; }
    QProgressBar* busy() const { return m_busy; }
    QAbstractButton* reloadButton() const { return m_reload; }

private:
    void reread();

    LocalModelsAccess& m_access;
    LocalProviderKind m_provider;
    QString m_hint;
    QProgressBar* m_busy;
    ElidedLabel* m_label;
    QAbstractButton* m_reload;
};

}  // namespace quenmar
