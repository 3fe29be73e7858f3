/*
 * Answers the delegate's local-model requests by forwarding them to one store, where a feature
 * constant (session title, Pi session or quick start) says on whose behalf the call is made. The
 * configured models and the strip setting are read from the feature and settings types instead, so
 * those answers don't depend on which store was passed in. Chat results pass back as futures, and
 * the settings sections get an access object over the same store.
 */
#include "app/LiveLocalModelServices.h"

#include "app/LiveLocalModelsAccess.h"

#include "localmodels/LocalFeature.h"
#include "localmodels/LocalModels.h"
#include "localmodels/LocalSettings.h"
#include "localmodels/SessionTitler.h"

namespace quenmar {

namespace {

constexpr int readmeLimit = 400;

}  // namespace

// The store is not owned, so one passed in must outlive this object and the titlers made from it.
LiveLocalModelServices::LiveLocalModelServices(LocalModels* store) : m_store(store ? store : &LocalModels::shared()) {}

LocalModels& LiveLocalModelServices::store()
{
    return *m_store;
}

void LiveLocalModelServices::setAgentEnvironment(const ProcessEnvironment& environment)
{
    store().setEnvironment(environment);
}

void LiveLocalModelServices::killStaleServer()
{
    store().killStaleServer();
}

void LiveLocalModelServices::shutdown()
{
    m_store->shutdown();
}

std::shared_ptr<SessionTitler> LiveLocalModelServices::makeSessionTitler(SessionTitlerHooks hooks)
{
    // The hooks capture the store pointer rather than `this`, so a titler still held elsewhere can
    // outlive this service, but not the store.
    LocalModels* models = &store();
    SessionTitler::Hooks titler;
    titler.isActive = std::move(hooks.isActive);
    titler.onTitle = std::move(hooks.onTitle);
    titler.ensureRunning = [models] { return models->startOllamaIfNeeded(LocalFeature::sessionTitle); };
    titler.prewarm = [models] { models->prewarm(LocalFeature::sessionTitle); };
    titler.ask = [models](const QString& system, const QString& user) {
        return models->chat(LocalFeature::sessionTitle, system, user, SessionTitler::titleSchema());
    };
    titler.readme = [](const QString& folder) { return SessionTitler::readmeStart(folder, readmeLimit); };
    return std::make_shared<SessionTitler>(std::move(titler));
}

PiModelChoice LiveLocalModelServices::piSessionModel()
{
    return LocalFeature::piSessionModel();
}

void LiveLocalModelServices::prewarmPiSession()
{
    store().prewarm(LocalFeature::piSession);
}

std::optional<LocalModelRef> LiveLocalModelServices::quickStartModel()
{
    return LocalFeature(LocalFeature::quickStart).configuredModel();
}

void LiveLocalModelServices::prewarmQuickStart()
{
    store().prewarm(LocalFeature::quickStart);
}

// The quick start reads a failure as the future's exception, carrying the
// one text the store gives every local-model failure.
QFuture<QString> LiveLocalModelServices::askQuickStart(const QString& system, const QString& user,
                                                       const QByteArray& schema)
{
    return store()
        .chat(LocalFeature::quickStart, system, user, schema)
        .then([](const LocalResult<QString>& result) {
            // An exception thrown in the continuation is kept in the returned future and rethrown
            // to whoever takes its result.
            if (!result)
                throw LocalModelFailure(LocalModelError::wrap(result.error()));
            return *result;
        });
}

bool LiveLocalModelServices::quickStartStripsReference()
{
    return LocalSettings::quickStartStripReference();
}

LocalModelsAccess& LiveLocalModelServices::settingsAccess()
{
    // Made at the first request and then kept, so the returned reference stays valid as long as
    // this service.
    if (!m_access)
        m_access = std::make_unique<LiveLocalModelsAccess>(store());
    return *m_access;
}

}  // namespace quenmar
