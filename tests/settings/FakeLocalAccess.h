/*
 * Stands in for the store of local models: queries answer with what the test put into the public
 * members, and operations append their argument to a list that the test reads back. Apart from
 * cancelPull, no operation changes the answers. A test that alters the members emits changed()
 * itself when a section on top should follow.
 */
#pragma once

#include "settings/LocalModelsAccess.h"

#include <QMap>
#include <QStringList>

namespace quenmar::test {

// The store as the sections see it, set by the test; operations are noted.
class FakeLocalAccess : public LocalModelsAccess {
public:
    using LocalModelsAccess::LocalModelsAccess;

    using Status = LocalModels::Status;

    Status providerStatus(LocalProviderKind provider) const override { return status.value(provider, Status::off()); }
    QList<LocalModel> models(LocalProviderKind provider) const override { return installed.value(provider); }
    QList<LocalModels::Pull> pulls() const override { return downloads; }
    QList<OllamaSearchHit> searchHits() const override { return hits; }
    std::optional<QString> actionError() const override { return error; }
    QList<LocalModel> availableModels() const override { return available; }
    void refresh(LocalProviderKind provider) override { refreshed.append(provider); }
    void pull(const QString& name) override { pulled.append(name); }
    void cancelPull(const LocalModelRef& ref) override
    {
        // The call is noted even if no download matches. The list is shortened before the signal,
        // so whoever redraws on changed() no longer finds the download.
        cancelled.append(ref);
        downloads.removeIf([&](const LocalModels::Pull& pull) { return pull.ref == ref; });
        emit changed();
    }
    void remove(const LocalModel& model) override { removed.append(model.name); }
    void search(const QString& query) override { searched.append(query); }
    QString llamaServerPath() const override { return llamaPath; }
    QString searchHost() const override { return QStringLiteral("ollama.com"); }

    // A provider without an entry counts as switched off and has no models.
    QMap<LocalProviderKind, Status> status;
    QMap<LocalProviderKind, QList<LocalModel>> installed;
    QList<LocalModels::Pull> downloads;
    QList<OllamaSearchHit> hits;
    std::optional<QString> error;
    QList<LocalModel> available;
    QString llamaPath;

    // Order and repeats are kept, so the size of a list tells how often an operation was asked
    // for.
    QList<LocalProviderKind> refreshed;
    QStringList pulled;
    QList<LocalModelRef> cancelled;
    QStringList removed;
    QStringList searched;
};

}  // namespace quenmar::test
