// The delegate's session titler: made once, on first use, by the local-model
// service, over a rule that reads the settings anew on every call.
#include "app/AppDelegate.h"
#include "localmodels/LocalFeature.h"
#include "model/SettingsDefaults.h"

#include "support/TempHome.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <filesystem>

using namespace quenmar;

namespace {

// Checks when the delegate asks for its session titler and which rule decides whether titling is
// active. The first test puts the rule through its cases directly, the second calls the hooks the
// delegate handed over and changes the settings between calls. Settings are redirected to a file
// in a temporary home, and store clears the four keys before each set of values, so no case sees
// what another left.
class RecordingLocalModels : public LocalModelServices {
public:
    // Gives no titler but keeps the hooks, so the test can call them itself. The null result also
    // shows that the delegate remembers having asked: a check for null alone would ask again on
    // the second use.
    std::shared_ptr<SessionTitler> makeSessionTitler(SessionTitlerHooks given) override
    {
        ++made;
        hooks = std::move(given);
        return nullptr;
    }
    int made = 0;
    SessionTitlerHooks hooks;
};

const QString enabledKey = "local.feature.sessionTitle.enabled";
const QString modelKey = "local.feature.sessionTitle.model";
const QString ollamaKey = "local.ollama.enabled";
const QString llamaKey = "local.llama.enabled";

class SessionTitlerSlot : public ::testing::Test {
protected:
    // Runs after the members are built, so home exists here, and before a test creates its
    // delegate.
    SessionTitlerSlot() { std::filesystem::create_directories(home.dataFolder()); }

    void store(const QVariantMap& values)
    {
        // Keys are removed, not set to false, because a switch that was never set can count
        // differently from one switched off.
        for (const QString& key : {enabledKey, modelKey, ollamaKey, llamaKey})
            settings.remove(key);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }

    // The order of the three members matters: the settings file lies in home and the redirect
    // refers to settings. They are destroyed in reverse, so the redirect ends first.
    test::TempHome home;
    SettingsDefaults settings{QString::fromStdString((home.configHome() / "titler.json").string())};
    SettingsDefaults::Redirect redirect{settings};
};

TEST_F(SessionTitlerSlot, ActiveOnlyWithTheFeatureAModelAndItsProviderOn)
{
    const QString enabled = enabledKey;
    const QString model = modelKey;
    // A missing switch counts as on for ollama and as off for llama.cpp. The model must name a
    // known provider before the "|", and the feature switch must be a real boolean: the text
    // "true" is not enough.
    const struct {
        const char* name;
        QVariantMap values;
        bool active;
    } cases[] = {
        {"nothing stored", {}, false},
        {"feature off", {{enabled, false}, {model, "ollama|llama3"}}, false},
        {"no model", {{enabled, true}}, false},
        {"empty model", {{enabled, true}, {model, ""}}, false},
        {"model without provider", {{enabled, true}, {model, "llama3"}}, false},
        {"unknown provider", {{enabled, true}, {model, "other|llama3"}}, false},
        {"ollama, its switch never set", {{enabled, true}, {model, "ollama|llama3"}}, true},
        {"ollama switched off", {{enabled, true}, {model, "ollama|llama3"}, {ollamaKey, false}}, false},
        {"llama.cpp, its switch never set", {{enabled, true}, {model, "llamacpp|qwen"}}, false},
        {"llama.cpp switched on", {{enabled, true}, {model, "llamacpp|qwen"}, {llamaKey, true}}, true},
        {"feature as text", {{enabled, "true"}, {model, "ollama|llama3"}}, false},
    };
    for (const auto& c : cases) {
        store(c.values);
        EXPECT_EQ(LocalFeature(LocalFeature::sessionTitle).configuredModel().has_value(), c.active) << c.name;
    }
}

TEST_F(SessionTitlerSlot, MadeOnceOnFirstUseOverTheLiveRule)
{
    AppDelegate::Services services;
    auto models = std::make_unique<RecordingLocalModels>();
    // Taken before the pointer is moved away; it stays valid as long as the delegate keeps its
    // services.
    RecordingLocalModels& recorded = *models;
    services.localModels = std::move(models);
    AppDelegate delegate(std::move(services), nullptr);
    // Creating the delegate alone must not make a titler.
    EXPECT_EQ(recorded.made, 0);
    // The stand-in of the local-model service has no titler to give.
    EXPECT_EQ(delegate.sessionTitler(), nullptr);
    EXPECT_EQ(delegate.sessionTitler(), nullptr);
    EXPECT_EQ(recorded.made, 1);

    // The hooks were handed over before anything was stored, so the two different answers show
    // that the settings are read on each call.
    store({});
    EXPECT_FALSE(recorded.hooks.isActive());
    store({{enabledKey, true}, {modelKey, "ollama|llama3"}});
    EXPECT_TRUE(recorded.hooks.isActive());
    // Without a registry a title has nowhere to go.
    recorded.hooks.onTitle("a", "Titel");
}

}  // namespace
