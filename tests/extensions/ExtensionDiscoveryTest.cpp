/*
 * Runs extension discovery against real folders in a temporary home and checks how the override of
 * the extensions folder is chosen. The tests lay out folders with make and write, then ask
 * problemOf, which starts a new discovery on each call, so a test may change the disk between two
 * questions. The manifest table puts its JSON texts into a folder called demo and compares the
 * complete problem text. The override table passes arguments and environment as plain values.
 */
#include "extensions/ExtensionDiscovery.h"
#include "extensions/ExtensionsFolder.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quenmar;
namespace fs = std::filesystem;

namespace {

const QString nfdE = QString::fromUtf8("e\xCC\x81");  // e + combining acute
// A single code point. It looks like nfdE but compares unequal to it as a QString, because QString
// compares code units without normalizing.
const QString nfcE = QString::fromUtf8("\xC3\xA9");

// The JSON goes to disk as it stands, so it may be cut short or not be an object at all.
struct ManifestCase {
    const char* json;
    const char* problem;  // nullptr: the extension may run
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ManifestCase. A failing row then shows its JSON.
void PrintTo(const ManifestCase& c, std::ostream* out)
{
    *out << c.json;
}

class Extensions : public ::testing::Test {
protected:
    fs::path root() const { return m_home.root() / "extensions"; }
    QString rootPath() const { return QString::fromStdString(root().string()); }

    // A folder with a private init.lua and, when given, a manifest.
    fs::path make(const QString& name, const char* manifest, bool withInit = true)
    {
        const fs::path dir = root() / name.toStdString();
        // Creates root() as well on the first call. The chmod after it makes the mode independent
        // of the umask: with 002 the folder would be 0775, and group write access would enter
        // tests that are about something else.
        fs::create_directories(dir);
        ::chmod(dir.c_str(), 0755);
        // A null manifest leaves the name free, so that a test can put a FIFO or a link there.
        if (manifest)
            write(dir / "quenmar.json", manifest);
        if (withInit)
            write(dir / "init.lua", "-- nothing\n");
        return dir;
    }

    // The mode is set after writing because the umask would cut it at creation: 0666 under 022
    // would become 0644. Callers rely on writeFile to make missing parent folders, as for
    // lib/deeper/util.lua.
    static void write(const fs::path& path, const std::string& content, mode_t mode = 0644)
    {
        quenmar::test::writeFile(path, content);
        ::chmod(path.c_str(), mode);
    }

    // An empty result means the extension was found without a problem. A name that is not found
    // also returns empty but records a failure, so a misspelled name cannot pass as a healthy
    // extension.
    std::optional<QString> problemOf(const QString& name)
    {
        for (const FoundExtension& found : discoverExtensions(rootPath())) {
            if (found.name == name)
                return found.problem ? std::optional(found.problem->shown()) : std::nullopt;
        }
        ADD_FAILURE() << "not found: " << name.toStdString();
        return std::nullopt;
    }

private:
    quenmar::test::TempHome m_home;
};

// WithParamInterface adds only the parameter. TestWithParam would bring a second ::testing::Test
// base next to the one from Extensions.
class ManifestRules : public Extensions, public ::testing::WithParamInterface<ManifestCase> {};

TEST_P(ManifestRules, GiveTheFirstProblem)
{
    make("demo", GetParam().json);
    const auto problem = problemOf("demo");
    // The streamed message is evaluated only when the comparison fails, and then problem holds a
    // value to dereference.
    if (GetParam().problem)
        EXPECT_EQ(problem, QString::fromUtf8(GetParam().problem));
    else
        EXPECT_EQ(problem, std::nullopt) << problem->toStdString();
}

constexpr const char* broken = "quenmar.json fehlt oder ist kaputt";

// Neighbouring rows mark the borders. A null version counts as left out, while a number is
// refused; a null name is refused because the name is required. 1.5 and "1" are no valid
// apiVersion, yet 0 and -3 pass, since only a version above 1 is too new. The Demo row shows that
// the name is compared with its case.
INSTANTIATE_TEST_SUITE_P(
    Table, ManifestRules,
    ::testing::Values(ManifestCase{R"({"name":"demo","apiVersion":1})", nullptr},
                      ManifestCase{R"({"name":"demo"})", broken},
                      ManifestCase{R"({"name":"demo","apiVersion":1.5})", broken},
                      ManifestCase{R"({"name":"demo","apiVersion":"1"})", broken},
                      ManifestCase{R"({"name":"demo","apiVersion":1,"version":2})", broken},
                      ManifestCase{R"({"name":"demo","apiVersion":1,"version":null})", nullptr},
                      ManifestCase{R"({"name":null,"apiVersion":1})", broken},
                      ManifestCase{R"({"name":"demo","apiVersion":1,"permissions":["net",3]})", broken},
                      ManifestCase{R"({"name":"demo","apiVersion":1,"settings":[{"key":"k","type":"x"}]})", broken},
                      ManifestCase{R"({"name":"demo","apiVersion":1,"settings":[{"key":"k","type":"choice",
                                     "label":"K","options":[{"label":"x"}]}]})", broken},
                      ManifestCase{R"([{"name":"demo","apiVersion":1}])", broken},
                      ManifestCase{"{\"name\":\"demo\",", broken},
                      ManifestCase{R"({"name":"Demo","apiVersion":1})",
                                   "Name im Manifest („Demo“) passt nicht zum Ordnernamen"},
                      ManifestCase{R"({"name":"demo","apiVersion":2})",
                                   "Braucht neueres Quenmar (API 2, unterstützt: 1)"},
                      ManifestCase{R"({"name":"demo","apiVersion":0})", nullptr},
                      ManifestCase{R"({"name":"demo","apiVersion":-3})", nullptr}));

TEST_F(Extensions, ReadsEveryManifestField)
{
    // Covers the lenient readings: the unknown key extra is no problem, an option without a label
    // takes its value as label, the unknown type colour is treated as text, and a null default is
    // no default.
    make("demo", R"({"name":"demo","apiVersion":1,"version":"1.2","description":"D","permissions":["net"],
      "extra":true,"settings":[
        {"key":"mode","type":"choice","label":"Modus","default":"fast","options":["fast",{"value":"f"},
          {"value":"s","label":"Slow"}]},
        {"key":"t","type":"colour","label":"T","default":null}]})");
    const auto found = discoverExtensions(rootPath());
    ASSERT_EQ(found.size(), 1);
    ASSERT_TRUE(found[0].manifest);
    const ExtensionManifest& m = *found[0].manifest;
    EXPECT_EQ(m.version, "1.2");
    EXPECT_EQ(m.description, "D");
    EXPECT_EQ(m.permissions, QStringList{"net"});
    ASSERT_EQ(m.settings.size(), 2u);
    const std::vector<ExtensionManifest::Option> options{{"fast", "fast"}, {"f", "f"}, {"s", "Slow"}};
    EXPECT_EQ(m.settings[0].options, options);
    EXPECT_EQ(m.settings[0].defaultValue, JSONValue("fast"));
    EXPECT_EQ(m.settings[0].kind(), ExtensionManifest::Setting::Kind::choice);
    EXPECT_EQ(m.settings[1].kind(), ExtensionManifest::Setting::Kind::text);
    EXPECT_EQ(m.settings[1].defaultValue, std::nullopt);
    EXPECT_EQ(found[0].dir, QString::fromStdString((root() / "demo").string()));

    // What the manifest writes reads back the same.
    const QByteArray written = QJsonDocument(m.toJson()).toJson();
    // Compares decoded manifests and not text, so key order and spacing of the written JSON do not
    // matter.
    EXPECT_EQ(ExtensionManifest::decode(written), m);
}

TEST_F(Extensions, MinimalManifestHasEmptyDefaults)
{
    make("demo", R"({"name":"demo","apiVersion":1})");
    const auto found = discoverExtensions(rootPath());
    ASSERT_EQ(found.size(), 1);
    const ExtensionManifest& m = *found[0].manifest;
    EXPECT_TRUE(m.version.isEmpty() && m.description.isEmpty() && m.permissions.isEmpty() && m.settings.empty());
    EXPECT_FALSE(found[0].problem);
}

// The folder is the user's: a manifest or init.lua that is a FIFO, a link to
// a device or far too large keeps the extension from running, read at most
// up to its limit.
TEST_F(Extensions, FilesThatAreNoFilesKeepTheExtensionFromRunning)
{
    // A blocking open for reading waits until a FIFO has a writer. This one has none, so such an
    // open would hang the test.
    const fs::path fifo = make("fifo", nullptr);
    ASSERT_EQ(::mkfifo((fifo / "quenmar.json").c_str(), 0600), 0);
    const fs::path zero = make("zero", nullptr);
    // Reading to the end of this target would not finish, so the kind of file has to be judged
    // behind the link.
    fs::create_symlink("/dev/zero", zero / "quenmar.json");
    const fs::path huge = make("huge", R"({"name":"huge","apiVersion":1,"x":")");
    // One byte over the limit. The text is broken JSON too, so the expected message shows that
    // size is judged before content.
    fs::resize_file(huge / "quenmar.json", manifestSizeLimit + 1);
    const fs::path entry = make("entry", R"({"name":"entry","apiVersion":1})", false);
    ASSERT_EQ(::mkfifo((entry / "init.lua").c_str(), 0600), 0);

    EXPECT_EQ(problemOf("fifo"), "quenmar.json ist keine gewöhnliche Datei");
    EXPECT_EQ(problemOf("zero"), "quenmar.json ist keine gewöhnliche Datei");
    EXPECT_EQ(problemOf("huge"), "quenmar.json ist größer als 1 MiB");
    EXPECT_EQ(problemOf("entry"), "init.lua ist keine gewöhnliche Datei");
}

TEST_F(Extensions, ManifestRulesComeBeforeInitLua)
{
    // This folder lacks both files but reports only the manifest, which fixes the order of the two
    // rules.
    make("none", nullptr, false);
    make("noinit", R"({"name":"noinit","apiVersion":1})", false);
    EXPECT_EQ(problemOf("none"), "quenmar.json fehlt oder ist kaputt");
    EXPECT_EQ(problemOf("noinit"), "init.lua fehlt");
}

TEST_F(Extensions, OwnershipCoversEveryLuaFileButHiddenOnes)
{
    const fs::path dir = make("demo", R"({"name":"demo","apiVersion":1})");
    write(dir / ".hidden/bad.lua", "", 0666);
    write(dir / "lib/ok.lua", "");
    EXPECT_EQ(problemOf("demo"), std::nullopt);
    // Write access for the group alone is enough to be reported, and the message gives the file
    // name without its path.
    write(dir / "lib/deeper/util.lua", "", 0664);
    EXPECT_EQ(problemOf("demo"), "util.lua gehört nicht dir oder ist für andere beschreibbar");
    ::chmod(dir.c_str(), 0777);
    // util.lua is still 0664 here, so the folder is judged before its files. The next check shows
    // the manifest also coming before the Lua files.
    EXPECT_EQ(problemOf("demo"), "demo gehört nicht dir oder ist für andere beschreibbar");
    ::chmod(dir.c_str(), 0755);
    ::chmod((dir / "quenmar.json").c_str(), 0646);
    EXPECT_EQ(problemOf("demo"), "quenmar.json gehört nicht dir oder ist für andere beschreibbar");
}

TEST_F(Extensions, ListsLuaFilesDepthFirstWithoutHiddenOnes)
{
    const fs::path dir = make("demo", R"({"name":"demo","apiVersion":1})");
    write(dir / "a/b/c.lua", "");
    write(dir / "a/.x.lua", "");
    write(dir / "a/readme.txt", "");
    write(dir / "a/UPPER.LUA", "");
    // The suffix alone decides for visible entries, so this folder is listed too. It is matched
    // with its case, which leaves UPPER.LUA out.
    fs::create_directories(dir / "dir.lua");
    QStringList files = extensionLuaFiles(QString::fromStdString(dir.string()));
    for (QString& file : files)
        file = QDir(QString::fromStdString(dir.string())).relativeFilePath(file);
    files.sort();
    EXPECT_EQ(files, (QStringList{"a/b/c.lua", "dir.lua", "init.lua"}));
    EXPECT_TRUE(extensionLuaFiles(rootPath() + "/missing").isEmpty());
}

TEST_F(Extensions, ListsFoldersInComposedScalarOrder)
{
    make("a", R"({"name":"a","apiVersion":1})");
    make("B", R"({"name":"B","apiVersion":1})");
    make("f", R"({"name":"f","apiVersion":1})");
    make(nfdE, (R"({"name":")" + nfcE + R"(","apiVersion":1})").toUtf8().constData());
    make(".hidden", R"({"name":".hidden","apiVersion":1})");
    write(root() / "plain.lua", "");
    fs::create_directory_symlink(root() / "a", root() / "link");
    QStringList names;
    for (const FoundExtension& found : discoverExtensions(rootPath()))
        names.append(found.name);
    // Sorted by code point, so B (66) precedes a (97). The accented name sorts by its composed
    // form, 233, and follows link; by its decomposed form it would start with e and precede f. The
    // reported name keeps the spelling on disk.
    EXPECT_EQ(names, (QStringList{"B", "a", "f", "link", nfdE}));
    // The composed and decomposed spellings of one name are the same name.
    EXPECT_EQ(problemOf(nfdE), std::nullopt);
    EXPECT_EQ(problemOf("link"), "Name im Manifest („a“) passt nicht zum Ordnernamen");
    EXPECT_TRUE(discoverExtensions(rootPath() + "/missing").isEmpty());
}

struct OverrideCase {
    QStringList arguments;
    // Empty means the variable is not set at all, which is a different case from a variable set to
    // an empty text.
    std::optional<QString> variable;
    std::optional<QString> expected;  // "~" stands for the home folder
};

void PrintTo(const OverrideCase& c, std::ostream* out)
{
    *out << c.arguments.join(' ').toStdString();
}

class Override : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(Override, ComesFromTheFirstFlagThenTheVariable)
{
    quenmar::test::TempHome home;
    QMap<QString, QString> environment;
    if (GetParam().variable)
        environment.insert("QUENMAR_EXTENSIONS_DIR", *GetParam().variable);
    // The parameter is const, so a copy is changed. The home folder is filled in here because the
    // table is built before any test body runs.
    auto expected = GetParam().expected;
    if (expected)
        expected->replace("~", QDir::homePath());
    EXPECT_EQ(extensionsFolderOverride(GetParam().arguments, environment), expected);
}

// The first of two flags wins. A flag without a value falls back to the variable, but a blank
// value means no override even though /env is set. The form with an equals sign is not recognized.
// The variable loses surrounding white space, Unicode spaces included, and its trailing slash.
INSTANTIATE_TEST_SUITE_P(
    Table, Override,
    ::testing::Values(OverrideCase{{"quenmar", "--extensions-dir", "~/x/../ext/./a"}, {}, "~/ext/a"},
                      OverrideCase{{"quenmar", "--extensions-dir", "/a", "--extensions-dir", "/b"}, "/c", "/a"},
                      OverrideCase{{"quenmar", "--extensions-dir"}, "/env", "/env"},
                      OverrideCase{{"quenmar", "--extensions-dir", " \t"}, "/env", std::nullopt},
                      OverrideCase{{"quenmar", "--extensions-dir=/a"}, {}, std::nullopt},
                      OverrideCase{{"quenmar"}, QString::fromUtf8("\xE2\x80\x83/env/ "), "/env"},
                      OverrideCase{{"quenmar"}, "", std::nullopt},
                      OverrideCase{{"quenmar"}, {}, std::nullopt}));

}  // namespace
