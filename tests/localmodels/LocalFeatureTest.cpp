// Which model each feature uses, read afresh from the `local.*` settings.
#include "localmodels/LocalFeature.h"
#include "localmodels/LocalSettings.h"
#include "model/SettingsDefaults.h"

#include "support/TempHome.h"

#include <QVariantMap>

#include <gtest/gtest.h>

using namespace quenmar;

namespace {

// Checks how the stored switches and model texts combine into the model a feature gets.
// LocalFeature and LocalSettings take no settings object, so the fixture redirects them to a file
// in a temporary home. Tests fill that file through store() or the setters and then ask the static
// readers, which must see each change at once. A local model needs both its feature and its
// provider switched on, while "pi" needs only the feature and counts for piSession alone.
class LocalFeatureTest : public ::testing::Test {
protected:
    void store(const QVariantMap& values)
    {
        // Everything goes first, since a key left over would change the next case: the first one
        // switches Ollama off, and a later one relies on its default of on.
        for (const QString& key : settings.keys())
            settings.remove(key);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }

    // The file lies in home and the redirect refers to settings, so they are built in this order,
    // and the redirect is undone first.
    test::TempHome home;
    SettingsDefaults settings{QString::fromStdString((home.configHome() / "local.json").string())};
    SettingsDefaults::Redirect redirect{settings};
};

// Written out here instead of being asked from LocalFeature, so a changed key makes the tests
// fail.
const QString piEnabled = "local.feature.piSession.enabled";
const QString piModel = "local.feature.piSession.model";

}  // namespace

TEST_F(LocalFeatureTest, FreshProfileDefaults)
{
    for (LocalFeature::Case value : LocalFeature::all) {
        const LocalFeature feature(value);
        EXPECT_FALSE(feature.isEnabled());
        EXPECT_EQ(feature.modelID(), "");
        EXPECT_FALSE(feature.configuredModel());
    }
    // Without any settings the session gets no model at all, which is not the same as Pi's own
    // default.
    EXPECT_EQ(LocalFeature::piSessionModel(), PiModelChoice::noModel());
    // Ollama starts switched on and llama.cpp off, and the cases below that leave those keys out
    // build on this.
    EXPECT_TRUE(LocalSettings::ollamaEnabled());
    EXPECT_EQ(LocalSettings::ollamaURL(), "http://localhost:11434");
    EXPECT_FALSE(LocalSettings::llamaEnabled());
    EXPECT_TRUE(LocalSettings::quickStartStripReference());
}

TEST_F(LocalFeatureTest, PiSessionModel)
{
    const LocalModelRef ollamaModel{LocalProviderKind::ollama, "qwen3:1.7b"};
    struct Case {
        const char* name;
        QVariantMap values;
        PiModelChoice expected;
    };
    // A missing provider key stands for its default. The last two cases hold values of the wrong
    // type: they are not converted, so the text "true" does not switch a feature on.
    const QList<Case> cases{
        {"pi with both providers off",
         {{piEnabled, true}, {piModel, "pi"}, {"local.ollama.enabled", false}, {"local.llama.enabled", false}},
         PiModelChoice::piDefault()},
        {"pi with the feature off", {{piEnabled, false}, {piModel, "pi"}}, PiModelChoice::noModel()},
        {"ollama model, ollama off", {{piEnabled, true}, {piModel, "ollama|qwen3:1.7b"}, {"local.ollama.enabled", false}},
         PiModelChoice::noModel()},
        {"ollama model, ollama default on", {{piEnabled, true}, {piModel, "ollama|qwen3:1.7b"}},
         PiModelChoice::localModel(ollamaModel)},
        {"llama.cpp model, llama.cpp default off", {{piEnabled, true}, {piModel, "llamacpp|m"}}, PiModelChoice::noModel()},
        {"llama.cpp model, llama.cpp on", {{piEnabled, true}, {piModel, "llamacpp|m"}, {"local.llama.enabled", true}},
         PiModelChoice::localModel({LocalProviderKind::llamacpp, "m"})},
        {"enabled stored as text", {{piEnabled, "true"}, {piModel, "pi"}}, PiModelChoice::noModel()},
        {"model stored as a Bool", {{piEnabled, true}, {piModel, true}}, PiModelChoice::noModel()},
    };
    for (const Case& c : cases) {
        store(c.values);
        EXPECT_EQ(LocalFeature::piSessionModel(), c.expected) << c.name;
    }
}

TEST_F(LocalFeatureTest, PiIsNoModelForOtherFeatures)
{
    for (LocalFeature feature : {LocalFeature(LocalFeature::quickStart), LocalFeature(LocalFeature::sessionTitle)}) {
        // With the feature switched on, the model text alone decides the outcome.
        feature.setEnabled(true);
        feature.setModelID("pi");
        EXPECT_FALSE(feature.configuredModel()) << feature.raw().toStdString();
        feature.setModelID("ollama|m");
        EXPECT_EQ(feature.configuredModel(), (LocalModelRef{LocalProviderKind::ollama, "m"}));
    }
}

TEST_F(LocalFeatureTest, WritersStoreUnderTheirKeys)
{
    // The switches are set against their defaults, so a write that went nowhere would show.
    setLocalOllamaEnabled(false);
    setLocalOllamaURL("http://o:1");
    setLocalLlamaEnabled(true);
    setLocalLlamaBinary("/bin/llama-server");
    setLocalLlamaModelsDir("~/models");
    setLocalLlamaURL("http://l:2");
    setQuickStartStripReference(false);
    LocalFeature(LocalFeature::sessionTitle).setEnabled(true);
    EXPECT_EQ(settings.value("local.ollama.enabled"), QVariant(false));
    EXPECT_EQ(settings.value("local.ollama.url"), QVariant("http://o:1"));
    EXPECT_EQ(settings.value("local.llama.enabled"), QVariant(true));
    EXPECT_EQ(settings.value("local.llama.binary"), QVariant("/bin/llama-server"));
    EXPECT_EQ(settings.value("local.llama.modelsDir"), QVariant("~/models"));
    EXPECT_EQ(settings.value("local.llama.url"), QVariant("http://l:2"));
    EXPECT_EQ(settings.value("local.quickStart.stripReference"), QVariant(false));
    EXPECT_EQ(settings.value("local.feature.sessionTitle.enabled"), QVariant(true));
}

// The names are matched with their case, so "pisession" is unknown and not a variant spelling.
TEST(LocalFeatureNames, RawValuesMatchExactly)
{
    EXPECT_EQ(LocalFeature::fromRaw("piSession"), LocalFeature(LocalFeature::piSession));
    EXPECT_FALSE(LocalFeature::fromRaw("pisession"));
    EXPECT_FALSE(LocalFeature::fromRaw("QuickStart"));
}
