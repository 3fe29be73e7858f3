// An extension's settings in the profile's settings file and its secrets in
// the real keyring (gnome-keyring on a private session bus).
#include "extensions/ExtensionManager.h"
#include "extensions/ExtensionSettings.h"
#include "model/SettingsDefaults.h"
#include "support/EventLoopWait.h"
#include "support/QtPrint.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quenmar;

namespace {

// Serves the event loop while waiting, so work that needs this thread can finish. A timeout is
// recorded as a failure, but result() then still blocks until the future is done. A QFuture<void>
// has no result to fetch, hence the compile-time branch.
template <class T>
T finished(QFuture<T> future)
{
    EXPECT_TRUE(quenmar::test::waitFor([&] { return future.isFinished(); }, std::chrono::seconds(60)));
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

ExtensionManifest::Setting setting(const char* key, const char* type, std::optional<JSONValue> fallback = {})
{
    return {QString::fromUtf8(key), QString::fromUtf8(type), QString::fromUtf8(key), std::move(fallback), {}};
}

// The fixed name clock becomes part of the storage names: extensions.clock.KEY in the settings
// file and work/clock/KEY in the keyring.
FoundExtension extension(std::vector<ExtensionManifest::Setting> settings)
{
    ExtensionManifest manifest;
    manifest.name = "clock";
    manifest.apiVersion = 1;
    manifest.settings = std::move(settings);
    return {"clock", "/tmp/clock", manifest, std::nullopt};
}

class ExtensionSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { bus.startKeyring(); }

    ExtensionSettings::Config readAll(const FoundExtension& found) const
    {
        return finished(settings.readExtensionSettings(found));
    }
    void write(const JSONValue& value, const FoundExtension& found, const char* key) const
    {
        finished(settings.writeExtensionSetting(value, found, QString::fromUtf8(key)));
    }
    // Reads the settings file past ExtensionSettings, so a test can tell a saved value from a
    // default that was filled in on reading.
    QVariant stored(const char* key) const { return store.value(QStringLiteral("extensions.clock.") + key); }

    // The order of these members matters: the bus and the store take their paths from `home`, and
    // the redirect refers to `store`. They are destroyed in reverse, so each goes before what it
    // depends on.
    quenmar::test::TempHome home;
    quenmar::test::SessionBus bus{home.root()};
    SettingsDefaults store{QString::fromStdString((home.configHome() / "settings.json").string())};
    SettingsDefaults::Redirect redirect{store};
    ExtensionSettings settings{QStringLiteral("work")};
};

TEST_F(ExtensionSettingsTest, NumbersAreReadAsTypedOrFallBackToTheDefault)
{
    const FoundExtension clock = extension({setting("rate", "number", JSONValue(2.0))});
    struct Case {
        JSONValue entered;
        std::optional<double> kept;
    };
    // Text may use a comma as decimal sign, an exponent and surrounding white space, including a
    // tab or a no-break space. A second comma, an infinite value as text or number, an empty text
    // and a bool are refused.
    const Case cases[] = {
        {JSONValue(" 1,5 "), 1.5},
        {JSONValue("\t2e3\u00a0"), 2000.0},
        {JSONValue("abc"), std::nullopt},
        {JSONValue("inf"), std::nullopt},
        {JSONValue(""), std::nullopt},
        {JSONValue("1,5,0"), std::nullopt},
        {JSONValue(7.25), 7.25},
        {JSONValue(std::numeric_limits<double>::infinity()), std::nullopt},
        {JSONValue(true), std::nullopt},
    };
    for (const Case& c : cases) {
        // An earlier value is there, so a refused one must remove it.
        store.setValue("extensions.clock.rate", 9.0);
        write(c.entered, clock, "rate");
        // A refused entry must read as the default 2.0 and not as the earlier 9.0. The next check
        // looks into the store, because a default saved there by mistake would read the same.
        EXPECT_EQ(readAll(clock).at("rate"), JSONValue(c.kept.value_or(2.0))) << c.entered.encoded().toStdString();
        EXPECT_EQ(stored("rate").isValid(), c.kept.has_value()) << c.entered.encoded().toStdString();
    }
}

TEST_F(ExtensionSettingsTest, PlainValuesKeepTheirKindAndEmptyRemoves)
{
    const FoundExtension clock =
        extension({setting("on", "bool", JSONValue(true)), setting("mode", "choice"), setting("label", "text")});
    write(JSONValue(false), clock, "on");
    write(JSONValue("fast"), clock, "mode");
    write(JSONValue("Uhr"), clock, "label");
    EXPECT_EQ(readAll(clock), (ExtensionSettings::Config{{"on", false}, {"mode", "fast"}, {"label", "Uhr"}}));

    // The text true is not a bool, so it is refused and also removes the stored false; the default
    // true shows again. Mode has no default, so after the empty text its key is missing from the
    // result altogether.
    write(JSONValue("true"), clock, "on");
    write(JSONValue(""), clock, "mode");
    EXPECT_FALSE(stored("on").isValid());
    EXPECT_FALSE(stored("mode").isValid());
    EXPECT_EQ(readAll(clock), (ExtensionSettings::Config{{"on", true}, {"label", "Uhr"}}));

    // Reading checks no options; a stored value of the wrong kind reads as none.
    store.setValue("extensions.clock.mode", "not-an-option");
    // A number stored for a text setting counts as no value. Label has no default, so it is left
    // out instead of being converted to "3".
    store.setValue("extensions.clock.label", 3);
    EXPECT_EQ(readAll(clock), (ExtensionSettings::Config{{"on", true}, {"mode", "not-an-option"}}));

    write(JSONValue("ignored"), clock, "undeclared");
    EXPECT_FALSE(stored("undeclared").isValid());
}

TEST_F(ExtensionSettingsTest, DefaultsFillInAndTheLaterDeclarationDecides)
{
    EXPECT_EQ(readAll(extension({setting("a", "number", JSONValue(5)), setting("b", "text")})),
              (ExtensionSettings::Config{{"a", 5}}));
    // The second declaration of a replaces the first completely. It has no default, so the earlier
    // x is not used and the result is empty.
    EXPECT_EQ(readAll(extension({setting("a", "text", JSONValue("x")), setting("a", "text")})),
              ExtensionSettings::Config{});
    EXPECT_EQ(readAll(extension({})), ExtensionSettings::Config{});
    FoundExtension bare = extension({});
    bare.manifest.reset();
    // Without a manifest no setting is declared, so the write is ignored and reading gives
    // nothing. The empty store below also shows that reading does not save defaults.
    write(JSONValue("x"), bare, "a");
    EXPECT_EQ(readAll(bare), ExtensionSettings::Config{});
    EXPECT_TRUE(store.keys().isEmpty());
}

TEST_F(ExtensionSettingsTest, SecretsLiveInTheKeyringUnderTheProfile)
{
    const FoundExtension clock = extension({setting("token", "secret", JSONValue("fallback"))});
    write(JSONValue("s3cr€t"), clock, "token");
    const QString service = QString::fromLatin1(ExtensionSettings::keychainService);
    // Reads the keyring directly to pin the account name, which is built from profile, extension
    // and key. The euro sign checks that text beyond ASCII comes back unchanged.
    EXPECT_EQ(finished(KeychainStore().read(service, QStringLiteral("work/clock/token"))), QStringLiteral("s3cr€t"));
    EXPECT_EQ(readAll(clock).at("token"), JSONValue("s3cr€t"));
    EXPECT_TRUE(store.keys().isEmpty()) << "a secret never goes to the settings file";

    // Another profile does not see it.
    EXPECT_EQ(finished(ExtensionSettings(QStringLiteral("default")).readExtensionSettings(clock)).at("token"),
              JSONValue("fallback"));

    write(JSONValue(""), clock, "token");
    // An empty text removes the entry: the keyring gives none, not an empty string, and reading
    // falls back to the default.
    EXPECT_EQ(finished(KeychainStore().read(service, QStringLiteral("work/clock/token"))), std::nullopt);
    EXPECT_EQ(readAll(clock).at("token"), JSONValue("fallback"));
}

TEST_F(ExtensionSettingsTest, OwnSecretsAnswerWithStatusAndOutput)
{
    ExtensionManager::Setup setup;
    setup.catalogDir = QString::fromStdString(home.root().string());
    setup.dataFolder = QString::fromStdString(home.dataFolder().string());
    setup.settings = settings;
    ExtensionManager manager(setup);
    using Outcome = std::pair<std::int32_t, QString>;
    // The pair holds status and output. Getting a missing secret gives 1 with no output, while
    // deleting a missing one gives 0, so a delete can be repeated. An operation that is not known,
    // such as list, gives 1 as well.
    EXPECT_EQ(finished(manager.secretOp("clock", "get", "api", std::nullopt)), (Outcome{1, ""}));
    EXPECT_EQ(finished(manager.secretOp("clock", "delete", "api", std::nullopt)), (Outcome{0, ""}));
    EXPECT_EQ(finished(manager.secretOp("clock", "set", "api", "v1")), (Outcome{0, ""}));
    EXPECT_EQ(finished(manager.secretOp("clock", "get", "api", std::nullopt)), (Outcome{0, "v1"}));
    EXPECT_EQ(finished(manager.secretOp("clock", "list", "api", std::nullopt)), (Outcome{1, ""}));
    // Kept apart from a setting of the same key.
    const QString service = QString::fromLatin1(ExtensionSettings::keychainService);
    // The extra part ext-secret in the account name keeps the two apart: the entry exists there,
    // and the name that a setting called api would use stays free.
    EXPECT_EQ(finished(KeychainStore().read(service, "work/clock/ext-secret/api")), QStringLiteral("v1"));
    EXPECT_EQ(finished(KeychainStore().read(service, "work/clock/api")), std::nullopt);
    EXPECT_EQ(finished(manager.secretOp("clock", "delete", "api", std::nullopt)), (Outcome{0, ""}));
    EXPECT_EQ(finished(manager.secretOp("clock", "get", "api", std::nullopt)), (Outcome{1, ""}));
}

}  // namespace
