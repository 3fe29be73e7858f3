#pragma once

#include "model/LocalProviderKind.h"
#include "settings/KeptRows.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace quenmar {

class LocalModelsAccess;

// The installed models of one provider, each with its size and detail and,
// where the provider allows, a delete key that wants a second click; below
// them the store's last failed action, of either provider. A model's row
// stays from one listing to the next.
class LocalModelRows : public QObject {
    Q_OBJECT
public:
    LocalModelRows(LocalModelsAccess& access, LocalProviderKind provider, QObject* parent = nullptr);

    // The rows for what the store holds now, those of the last call brought
    // up to date; the caller's table owns them.
    QList<QWidget*> rows();
    // The text form of the model whose delete key waits for its second click.
    std::optional<QString> armed() const { return m_armed; }

signals:
    // The rows look different now.
    void armedChanged();

private:
    void press(const QString& id);

    LocalModelsAccess& m_access;
    LocalProviderKind m_provider;
    std::optional<QString> m_armed;
    KeptRows m_kept;
};

}  // namespace quenmar
