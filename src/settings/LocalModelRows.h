#pragma once

#include "model/LocalProviderKind.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace quenmar {

class LocalModelsAccess;

// The installed models of one provider, each with its size and detail and,
// where the provider allows, a delete key that wants a second click; below
// them the store's last failed action, of either provider.
class LocalModelRows : public QObject {
    Q_OBJECT
public:
    LocalModelRows(LocalModelsAccess& access, LocalProviderKind provider, QObject* parent = nullptr);

    // New row widgets for what the store holds now; the caller takes them.
    QList<QWidget*> make();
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
};

}  // namespace quenmar
