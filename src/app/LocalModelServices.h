#pragma once

#include "core/Clock.h"
#include "model/LocalModelFailure.h"
#include "model/LocalModelRef.h"
#include "model/PiModelChoice.h"
#include "platform/Localized.h"
#include "platform/ProcessRunner.h"
#include "settings/LocalModelsAccess.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

class SessionTitler;

// What the delegate hands the session titler: whether it may work, and
// where its titles go. The model side (running the server, asking, reading
// a folder's README) is the local-model service's own.
struct SessionTitlerHooks {
    std::function<bool()> isActive = [] { return false; };
    std::function<void(const QString& key, const QString& title)> onTitle = [](const QString&, const QString&) {};
};

// What the delegate needs of the local-model service; does nothing until
// local models are wired to the application.
class LocalModelServices {
public:
    virtual ~LocalModelServices() = default;
    virtual void setAgentEnvironment(const ProcessEnvironment& /*environment*/) {}
    virtual void killStaleServer() {}
    // Cancels downloads and stops the server this application started.
    virtual void shutdown() {}
    // The titler over these hooks; the stand-in has none.
    virtual std::shared_ptr<SessionTitler> makeSessionTitler(SessionTitlerHooks /*hooks*/) { return nullptr; }
    // The model of new Pi sessions; without one, new sessions run Claude
    // without asking.
    virtual PiModelChoice piSessionModel() { return PiModelChoice::noModel(); }
    // Starts readying the Pi sessions' model in the background; returns at
    // once and never fails.
    virtual void prewarmPiSession() {}
    // The model configured for the quick start; without one the names alone
    // decide the project.
    virtual std::optional<LocalModelRef> quickStartModel() { return std::nullopt; }
    // Starts readying the quick start's model in the background; returns at
    // once and never fails.
    virtual void prewarmQuickStart() {}
    // One chat with the quick start's model, its reply held to `schema`; a
    // failure carries the text shown for it (LocalModelFailure).
    virtual QFuture<QString> askQuickStart(const QString& /*system*/, const QString& /*user*/,
                                           const QByteArray& /*schema*/)
    {
        return QtFuture::makeExceptionalFuture<QString>(LocalModelFailure(localized("kein lokales Modell")));
    }
    // Whether a sure answer's prompt without the project's name is offered
    // ("local.quickStart.stripReference").
    virtual bool quickStartStripsReference() { return true; }
    // What the settings overlay's local-model sections work with; the
    // stand-in lists nothing and shows both providers off.
    virtual LocalModelsAccess& settingsAccess()
    {
        if (!m_standIn)
            m_standIn = std::make_unique<LocalModelsAccess>(Clock::system());
        return *m_standIn;
    }

private:
    std::unique_ptr<LocalModelsAccess> m_standIn;
};

}  // namespace quenmar
