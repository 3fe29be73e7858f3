#pragma once

#include "localmodels/LocalModel.h"
#include "localmodels/LocalModels.h"
#include "localmodels/OllamaSearchHit.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace quenmar {

class Clock;

// What the local-model sections see of the local-model service: the
// store's state with `changed`, its operations, and where the programs are.
// This base is the stand-in for a process without the service: both
// providers off, nothing listed, every operation done at once. The
// `local.*` settings themselves go through LocalFeature and LocalSettings.
class LocalModelsAccess : public QObject {
    Q_OBJECT
public:
    explicit LocalModelsAccess(const Clock& clock, QObject* parent = nullptr);

    // The clock of the sections' delayed refreshes and searches.
    const Clock& clock() const { return m_clock; }

    virtual LocalModels::Status providerStatus(LocalProviderKind provider) const;
    virtual QList<LocalModel> models(LocalProviderKind provider) const;
    virtual QList<LocalModels::Pull> pulls() const;
    virtual QList<OllamaSearchHit> searchHits() const;
    virtual std::optional<QString> actionError() const;
    // Those a feature may choose: Ollama's first, of the providers switched
    // on, without those still downloading.
    virtual QList<LocalModel> availableModels() const;

    virtual void refresh(LocalProviderKind provider);
    virtual void pull(const QString& name);
    virtual void cancelPull(const LocalModelRef& ref);
    virtual void remove(const LocalModel& model);
    virtual void search(const QString& query);

    // The llama-server that would be started; empty when there is none.
    virtual QString llamaServerPath() const;
    // The web site of the model library search, for the search row's title.
    virtual QString searchHost() const;

signals:
    void changed();

private:
    const Clock& m_clock;
};

}  // namespace quenmar
