/*
 * Tests the static Settings accessors together with SettingsDefaults, the store that keeps their
 * values in a JSON file. The fixture puts a store on a file below a temporary home and a Redirect
 * makes the accessors use it, so a test can write raw values through the store and read them
 * through Settings, or the other way round. Disk contents are checked after a flush, since a
 * change may still wait in memory. Other tests put damaged, odd or edited files in the store's way
 * or fill a new profile from the default one. A Redirect only refers to its store, so a test that
 * swaps the store needs a new Redirect before it uses Settings again.
 */
#include "model/Settings.h"

#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/QtPrint.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <ostream>

namespace fs = std::filesystem;
using quenmar::Profile;
using quenmar::Settings;
using quenmar::SettingsDefaults;
using quenmar::test::readFile;
using quenmar::test::TempHome;
using quenmar::test::writeFile;

namespace {

// A fresh profile: its own settings file, which every accessor uses.
class SettingsTest : public ::testing::Test {
protected:
    // The name matters beyond this line: the tests for unusable files look for
    // "test.corrupt-*.json", which is built from "test.json".
    QString file() const { return QString::fromStdString((m_home.configHome() / "test.json").string()); }
    // Goes past the setters in Settings, so a test can plant values out of range or of the wrong
    // type that a setter would clamp or could not even accept.
    void store(const QString& key, const QVariant& value) { m_store->setValue(key, value); }
    // Parses the file itself instead of asking the store, so it shows what a later start would
    // find. A file that does not parse gives an empty object.
    QJsonObject onDisk() const
    {
        // Flushes whichever store the latest Redirect points at, not m_store: some tests drop
        // m_store and work with a local store on the same path.
        SettingsDefaults::current().flush();
        return QJsonDocument::fromJson(QByteArray::fromStdString(readFile(file().toStdString()))).object();
    }

    // The order of these three members is needed. The store's path comes from m_home and the
    // redirect refers to the store, so they are built in this order and torn down in reverse: the
    // redirect ends first, then the store, and the temporary home goes last.
    TempHome m_home;
    std::unique_ptr<SettingsDefaults> m_store = std::make_unique<SettingsDefaults>(file());
    SettingsDefaults::Redirect m_redirect{*m_store};
};

// One row of the table of defaults: an accessor and the value it must give on an empty profile.
struct DefaultCase {
    // Serves only as the label in the failure message; the lookup under test is the one inside
    // read.
    const char* key;
    std::function<QVariant()> read;
    // Enumerations are compared as int on both sides, because read and expected have to meet in a
    // type QVariant can compare.
    QVariant expected;
};

// A new setting belongs in this table as well, otherwise a change of its default goes unnoticed
// here. Since nothing is stored, the values can only come from the fallbacks inside the accessors.
TEST_F(SettingsTest, FreshProfileReadsEveryDefault)
{
    // Holds an empty QStringList. A default-constructed QVariant would be invalid and compare
    // unequal to the empty lists the accessors return.
    const QVariant none = QVariant::fromValue(QStringList());
    const DefaultCase cases[] = {
        {"terminal.fontName", [] { return QVariant(Settings::terminalFontName()); }, "JetBrainsMonoNF-Regular"},
        {"terminal.fontSize", [] { return QVariant(Settings::terminalFontSize()); }, 12.0},
        {"terminal.lineSpacing", [] { return QVariant(Settings::terminalLineSpacing()); }, 1.0},
        {"terminal.scrollback", [] { return QVariant(Settings::terminalScrollback()); }, 10000},
        {"terminal.padding", [] { return QVariant(Settings::terminalPadding()); }, 0.0},
        {"terminal.metal", [] { return QVariant(Settings::terminalMetal()); }, true},
        {"tiles.gap", [] { return QVariant(Settings::tilesGap()); }, 6.0},
        {"tiles.opacity", [] { return QVariant(Settings::tilesOpacity()); }, 1.0},
        {"uiScale", [] { return QVariant(Settings::uiScale()); }, 1.0},
        {"colorTheme", [] { return QVariant(Settings::colorTheme()); }, "instrument-dark"},
        {"layout.grid.columns", [] { return QVariant(Settings::gridColumns()); }, 0},
        {"layout.scroll.columns", [] { return QVariant(Settings::scrollColumns()); }, 2},
        {"workspace.custom.splits", [] { return QVariant(Settings::customSplits()); }, ""},
        {"workspace.backgroundImage", [] { return QVariant(Settings::backgroundImage()); }, ""},
        {"sidebar.showAge", [] { return QVariant(Settings::sidebarShowAge()); }, true},
        {"sidebar.grouped", [] { return QVariant(Settings::sidebarGrouped()); }, true},
        {"sidebar.flatOrder", [] { return QVariant(Settings::flatOrder()); }, none},
        {"showLastMessage", [] { return QVariant(Settings::showLastMessage()); }, false},
        {"stackShowPath", [] { return QVariant(Settings::stackShowPath()); }, true},
        {"closeTileOnExit", [] { return QVariant(Settings::closeTileOnExit()); }, false},
        {"autoDetachMinutes", [] { return QVariant(Settings::autoDetachMinutes()); }, 0},
        {"editorCommand", [] { return QVariant(Settings::editorCommand()); }, ""},
        {"auto.waiting", [] { return QVariant(Settings::autoShowWaiting()); }, true},
        {"auto.running", [] { return QVariant(Settings::autoShowRunning()); }, false},
        {"auto.allSessions", [] { return QVariant(Settings::autoAllSessions()); }, true},
        {"checkForUpdates", [] { return QVariant(Settings::checkForUpdates()); }, true},
        {"claude.model", [] { return QVariant(Settings::claudeModel()); }, ""},
        {"claude.mode", [] { return QVariant(Settings::claudeMode()); }, ""},
        {"claude.effort", [] { return QVariant(Settings::claudeEffort()); }, ""},
        {"claude.allowBypass", [] { return QVariant(Settings::claudeAllowBypass()); }, false},
        {"claude.fullscreen", [] { return QVariant(Settings::claudeFullscreen()); }, true},
        {"control.otherSessions", [] { return QVariant(Settings::controlOtherSessions()); }, true},
        {"lastAgent", [] { return QVariant(Settings::quickStartUsesPi()); }, false},
        {"autoswitch.enabled", [] { return QVariant(Settings::autoSwitchEnabled()); }, false},
        {"autoswitch.threshold", [] { return QVariant(Settings::autoSwitchThreshold()); }, 90},
        {"autoswitch.onPace", [] { return QVariant(Settings::autoSwitchOnPace()); }, false},
        {"autoswitch.notice", [] { return QVariant(Settings::autoSwitchNotice()); }, true},
        {"autoswitch.paceWarning", [] { return QVariant(Settings::autoSwitchPaceWarning()); }, true},
        {"bar.usage.session", [] { return QVariant(Settings::barUsageSession()); }, true},
        {"bar.usage.weekly", [] { return QVariant(Settings::barUsageWeekly()); }, true},
        {"bar.usage.fable", [] { return QVariant(Settings::barUsageFable()); }, true},
        {"statusBar.display", [] { return QVariant(int(Settings::statusBarDisplay())); }, int(Settings::StatusBarDisplay::full)},
        {"sounds", [] { return QVariant(int(Settings::sounds())); }, int(Settings::SoundLevel::all)},
        {"notifications", [] { return QVariant(int(Settings::notifications())); }, int(Settings::NotificationLevel::waiting)},
        {"language", [] { return QVariant(int(Settings::language())); }, int(Settings::Language::system)},
        {"sidebar.style", [] { return QVariant(int(Settings::sidebarStyle())); }, int(Settings::SidebarStyle::classic)},
        {"extensions.enabled", [] { return QVariant(Settings::enabledExtensions()); }, none},
        {"extensions.acknowledged", [] { return QVariant(Settings::acknowledgedExtensions()); }, none},
        {"extensions.origins", [] { return QVariant(Settings::extensionOrigins().isEmpty()); }, true},
        {"layout.x", [] { return QVariant(Settings::layoutSplits("x").has_value()); }, false},
    };
    for (const DefaultCase& c : cases)
        EXPECT_EQ(c.read(), c.expected) << c.key;
    // Goes through askNames instead of a fixed list, so a confirmation added there is covered
    // without touching this test; each one has to start out switched on.
    for (const auto& [ask, name] : Settings::askNames)
        EXPECT_TRUE(Settings::shouldAsk(ask)) << name;
    // Must come after all the reads above. If an accessor stored its default, that value would be
    // frozen in the profile and a later change of the default would not reach it.
    EXPECT_TRUE(m_store->keys().isEmpty()) << "reading writes nothing";
}

// A raw stored number and what the accessor must make of it. Integer accessors are widened to
// double in read so that one type serves every row.
struct ClampCase {
    const char* key;
    double stored;
    std::function<double()> read;
    double expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClampCase. Without it a failing row would be printed as raw bytes instead of, say, "uiScale=50".
void PrintTo(const ClampCase& c, std::ostream* out) { *out << c.key << '=' << c.stored; }

class SettingsClamp : public SettingsTest, public ::testing::WithParamInterface<ClampCase> {};

// The value is stored unclamped through store(), so the bounds seen here are those applied on
// reading.
TEST_P(SettingsClamp, StoredValueReadsWithinBounds)
{
    store(GetParam().key, GetParam().stored);
    EXPECT_EQ(GetParam().read(), GetParam().expected);
}

// The rows cover both ends and the rounding. Fractions are cut off, not rounded: 12.9 minutes read
// as 12 and a scrollback of 1000.9 as 1000. A threshold of 49.5 still ends at the lower bound 50.
// The row with 1e12 does not fit a 32-bit int, so the upper bound 12 has to be applied before the
// number is narrowed. Grid columns may be 0 while scroll columns start at 1.
INSTANTIATE_TEST_SUITE_P(
    Bounds, SettingsClamp,
    ::testing::Values(ClampCase{"terminal.fontSize", 100, [] { return Settings::terminalFontSize(); }, 72},
                      ClampCase{"terminal.fontSize", 2, [] { return Settings::terminalFontSize(); }, 6},
                      ClampCase{"terminal.scrollback", 500, [] { return double(Settings::terminalScrollback()); }, 1000},
                      ClampCase{"terminal.scrollback", 1000.9, [] { return double(Settings::terminalScrollback()); }, 1000},
                      ClampCase{"terminal.scrollback", 60000, [] { return double(Settings::terminalScrollback()); }, 50000},
                      ClampCase{"autoswitch.threshold", 49.5, [] { return double(Settings::autoSwitchThreshold()); }, 50},
                      ClampCase{"autoswitch.threshold", 99.7, [] { return double(Settings::autoSwitchThreshold()); }, 99},
                      ClampCase{"autoDetachMinutes", -5, [] { return double(Settings::autoDetachMinutes()); }, 0},
                      ClampCase{"autoDetachMinutes", 12.9, [] { return double(Settings::autoDetachMinutes()); }, 12},
                      ClampCase{"autoDetachMinutes", 300, [] { return double(Settings::autoDetachMinutes()); }, 240},
                      ClampCase{"layout.scroll.columns", 0, [] { return double(Settings::scrollColumns()); }, 1},
                      ClampCase{"layout.scroll.columns", 1, [] { return double(Settings::scrollColumns()); }, 1},
                      ClampCase{"layout.scroll.columns", 3, [] { return double(Settings::scrollColumns()); }, 3},
                      // Values a hand-edited file brings that no slider or
                      // stepper offers; they left the window blank.
                      ClampCase{"uiScale", 50, [] { return Settings::uiScale(); }, 2},
                      ClampCase{"uiScale", 0, [] { return Settings::uiScale(); }, 0.5},
                      ClampCase{"uiScale", 1.25, [] { return Settings::uiScale(); }, 1.25},
                      ClampCase{"tiles.gap", 1e6, [] { return Settings::tilesGap(); }, 64},
                      ClampCase{"tiles.gap", -20, [] { return Settings::tilesGap(); }, 0},
                      ClampCase{"tiles.opacity", 3, [] { return Settings::tilesOpacity(); }, 1},
                      ClampCase{"tiles.opacity", -1, [] { return Settings::tilesOpacity(); }, 0},
                      ClampCase{"terminal.lineSpacing", 40, [] { return Settings::terminalLineSpacing(); }, 3},
                      ClampCase{"terminal.lineSpacing", 0, [] { return Settings::terminalLineSpacing(); }, 0.5},
                      ClampCase{"terminal.padding", 1000, [] { return Settings::terminalPadding(); }, 64},
                      ClampCase{"layout.grid.columns", 500, [] { return double(Settings::gridColumns()); }, 12},
                      ClampCase{"layout.grid.columns", -3, [] { return double(Settings::gridColumns()); }, 0},
                      ClampCase{"layout.scroll.columns", 1e12, [] { return double(Settings::scrollColumns()); }, 12}));

// Pins down which setters clamp. Font size 3 is stored as 6 and 0 scroll columns as 1, but a
// scrollback of 100 is kept as given and only raised to 1000 when it is read.
TEST_F(SettingsTest, SettersClampOnlyWhereTheyShould)
{
    Settings::setTerminalFontSize(3);
    EXPECT_EQ(m_store->value("terminal.fontSize"), QVariant(6.0));
    Settings::setScrollColumns(0);
    EXPECT_EQ(m_store->value("layout.scroll.columns").toInt(), 1);
    Settings::setTerminalScrollback(100);
    EXPECT_EQ(m_store->value("terminal.scrollback"), QVariant(100.0)) << "stored unclamped, as a double";
    // The type needs its own check, because QVariant compares numbers by value: an int 100 would
    // equal 100.0 in the line above.
    EXPECT_EQ(m_store->value("terminal.scrollback").typeId(), QMetaType::Double);
}

// Accessors must not lean on QVariant's conversions. Those would turn the text "false" into false,
// the number 1 into true and "20000" into 20000, while the expected results here are the defaults
// true, false and 10000.
TEST_F(SettingsTest, ValueOfTheWrongKindReadsAsTheDefault)
{
    store("terminal.metal", "false");
    store("showLastMessage", 1);
    store("terminal.fontSize", true);
    store("colorTheme", 5);
    // One wrong element spoils the whole collection: the list reads as empty, not as just "a". The
    // same goes for the map and the list of widths below.
    store("sidebar.flatOrder", QVariantList{"a", 2});
    store("extensions.origins", QVariantMap{{"a", "x"}, {"b", 2}});
    store("layout.scroll.widths", QVariantList{0.5, "x"});
    store("terminal.scrollback", "20000");
    store("ask.quit", "no");
    store("sounds", 2);

    EXPECT_TRUE(Settings::terminalMetal());
    EXPECT_FALSE(Settings::showLastMessage());
    EXPECT_EQ(Settings::terminalFontSize(), 12);
    EXPECT_EQ(Settings::colorTheme(), "instrument-dark");
    EXPECT_TRUE(Settings::flatOrder().isEmpty());
    EXPECT_TRUE(Settings::extensionOrigins().isEmpty());
    EXPECT_EQ(Settings::layoutSplits("scroll.widths"), std::nullopt);
    EXPECT_EQ(Settings::terminalScrollback(), 10000);
    EXPECT_TRUE(Settings::shouldAsk(Settings::Ask::quit));
    EXPECT_EQ(Settings::sounds(), Settings::SoundLevel::all);
    // Falling back happens on reading only. The odd value is not repaired or removed, so whoever
    // wrote it can still find it.
    EXPECT_EQ(m_store->value("terminal.metal"), QVariant("false")) << "the stored value stays";
}

// Writes one value of each kind, loads the file into a second store and expects the same types
// back, including those JSON has no form for.
TEST_F(SettingsTest, KindsSurviveTheFile)
{
    Settings::setTerminalMetal(false);
    Settings::setTilesGap(8.5);
    Settings::setGridColumns(3);
    Settings::setFlatOrder({"a", "b"});
    Settings::setExtensionOrigins({{"x", "github.com/x"}});
    // The length is given because the data starts with a zero byte; built from the plain literal,
    // the array would be empty.
    Settings::setAccountsIndex(QByteArray("\x00\x01{", 3));
    Settings::setLayoutSplits("scroll.widths", QList<double>{0.25, 0.75});

    const QJsonObject json = onDisk();
    EXPECT_TRUE(json.value("terminal.metal").isBool());
    EXPECT_TRUE(json.value("tiles.gap").isDouble());
    EXPECT_TRUE(json.value("sidebar.flatOrder").isArray());

    // onDisk() has flushed already, so the new store reads a complete file. It knows nothing of
    // the values set above except through that file.
    m_store = std::make_unique<SettingsDefaults>(file());
    // m_redirect was bound to the store just replaced, so the accessors need a redirect to the new
    // one. Being local, it ends before the fixture's members do.
    SettingsDefaults::Redirect again(*m_store);
    EXPECT_FALSE(Settings::terminalMetal());
    EXPECT_EQ(Settings::tilesGap(), 8.5);
    EXPECT_EQ(Settings::gridColumns(), 3);
    EXPECT_EQ(Settings::flatOrder(), QStringList({"a", "b"}));
    EXPECT_EQ(Settings::extensionOrigins().value("x"), "github.com/x");
    // Compared as a QVariant on purpose: the value has to come back as a QByteArray, not as text
    // that merely looks like it.
    EXPECT_EQ(m_store->value("accounts.index"), QVariant(QByteArray("\x00\x01{", 3)));
    EXPECT_EQ(Settings::layoutSplits("scroll.widths"), QList<double>({0.25, 0.75}));

    // Passing nullopt removes the key altogether, both from memory and from the file, instead of
    // storing an empty value.
    Settings::setAccountsIndex(std::nullopt);
    Settings::setLayoutSplits("scroll.widths", std::nullopt);
    EXPECT_FALSE(m_store->value("accounts.index").isValid());
    EXPECT_FALSE(onDisk().contains("layout.scroll.widths"));
}

// What a tool, a mistake or a hostile link can leave at the settings path.
// None of it may hang the start or fill the memory; each is moved aside
// whole, under a name the notice gives, and the defaults apply.
struct UnusableFile {
    // Also becomes part of the test's name, where GoogleTest accepts letters, digits and
    // underscores; it must be unique among the rows.
    const char* name;
    // Puts the unusable thing at the path it is given.
    std::function<void(const fs::path&)> make;
    // Tells whether the thing at the given path is still what make created. It looks at the entry
    // without reading endless or blocking content, so the check itself cannot hang.
    std::function<bool(const fs::path&)> keptAside;
};
void PrintTo(const UnusableFile& c, std::ostream* out) { *out << c.name; }

class SettingsUnusableFile : public SettingsTest, public ::testing::WithParamInterface<UnusableFile> {};

// Covers a store that meets the unusable file at its start, when it has no values in memory to
// fall back on. AFileDamagedOutsideIsKeptAsideAndTheSettingsStay covers the same damage while the
// application runs.
TEST_P(SettingsUnusableFile, IsSetAsideWithANoticeAndTheDefaultsApply)
{
    // The fixture's store goes first, so that the local store is the only one working on this
    // path.
    m_store.reset();
    const fs::path path = file().toStdString();
    GetParam().make(path);
    QStringList notices;
    SettingsDefaults store(file());
    // The handler can be set only once the store exists. A notice about a file found unusable
    // during construction must therefore not be lost before this line, as exactly one is expected
    // below.
    store.setOnNotice([&](const QString& notice) { notices.append(notice); });
    SettingsDefaults::Redirect redirect(store);
    EXPECT_EQ(Settings::colorTheme(), "instrument-dark");
    EXPECT_TRUE(store.keys().isEmpty());

    // QDir::System is needed because Qt lists FIFOs and links to devices only with it;
    // QDir::AllEntries brings in the folder case.
    const QStringList asides = QDir(QString::fromStdString(m_home.configHome().string()))
                                   .entryList({"test.corrupt-*.json"}, QDir::AllEntries | QDir::System);
    ASSERT_EQ(asides.size(), 1);
    EXPECT_TRUE(GetParam().keptAside(m_home.configHome() / asides.front().toStdString()));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().contains(asides.front())) << notices.front().toStdString();
    EXPECT_TRUE(notices.front().contains("Standardwerte")) << notices.front().toStdString();

    // The path is free again, so the next change must create an ordinary file there. The second
    // keptAside check then shows that this write did not go into the thing set aside, for example
    // through the link to /dev/zero.
    Settings::setColorTheme("mocha");
    EXPECT_EQ(onDisk().value("colorTheme").toString(), "mocha");
    EXPECT_TRUE(GetParam().keptAside(m_home.configHome() / asides.front().toStdString()));
}

// Each row would harm a plain read in its own way: /dev/zero has no end, opening a FIFO for
// reading waits for a writer, a folder cannot be read as a file, and the huge file would be loaded
// whole.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SettingsUnusableFile,
    ::testing::Values(
        UnusableFile{"NoJson", [](const fs::path& p) { writeFile(p, "{\"colorTheme\": "); },
                     [](const fs::path& p) { return readFile(p) == "{\"colorTheme\": "; }},
        UnusableFile{"DevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                     [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == "/dev/zero"; }},
        UnusableFile{"Fifo", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); },
                     [](const fs::path& p) { return fs::is_fifo(p); }},
        UnusableFile{"Folder",
                     [](const fs::path& p) {
                         fs::create_directories(p);
                         writeFile(p / "inside", "x");
                     },
                     [](const fs::path& p) { return readFile(p / "inside") == "x"; }},
        UnusableFile{"Huge",
                     [](const fs::path& p) {
                         // Starts like a valid file with a theme in it, then grows to 300,000,000
                         // bytes, the added part reading as zeros. The test still expects the
                         // default theme, so nothing may be taken from the readable beginning.
                         writeFile(p, "{\"colorTheme\": \"mocha\", \"pad\": \"");
                         fs::resize_file(p, 300'000'000);
                     },
                     [](const fs::path& p) { return fs::file_size(p) == 300'000'000; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The user (or a dotfiles tool) edits the file while the application runs;
// the next change lands on what they wrote.
TEST_F(SettingsTest, AFileChangedOutsideIsReadAgainBeforeTheNextWrite)
{
    Settings::setColorTheme("mocha");
    Settings::setTilesGap(10);
    // Nothing may be left pending here, or the outside edit below would compete with an unsaved
    // change instead of replacing a finished file.
    m_store->flush();
    writeFile(file().toStdString(), R"({"colorTheme": "latte", "checkForUpdates": false, "terminal.fontName": "Hack",
        "sidebar.flatOrder": ["a", "b"]})");
    // This change sets off the merge: the store has to take in the edited file first and then add
    // uiScale. Writing its memory as it stands would bring back "mocha" and the gap of 10.
    Settings::setUIScale(1.25);

    const QJsonObject written = onDisk();
    EXPECT_EQ(written.value("colorTheme").toString(), "latte");
    EXPECT_EQ(written.value("checkForUpdates"), QJsonValue(false));
    EXPECT_EQ(written.value("terminal.fontName").toString(), "Hack");
    EXPECT_EQ(written.value("uiScale").toDouble(), 1.25);
    EXPECT_FALSE(written.contains("tiles.gap")) << "the user took it out";
    // The accessors must follow too, not only the file: the values held in memory are replaced by
    // those the user wrote.
    EXPECT_EQ(Settings::colorTheme(), "latte");
    EXPECT_FALSE(Settings::checkForUpdates());
    EXPECT_EQ(Settings::flatOrder(), QStringList({"a", "b"}));
}

// Unlike at a start, the store still holds good values here, so the damaged file is replaced from
// memory and not by the defaults.
TEST_F(SettingsTest, AFileDamagedOutsideIsKeptAsideAndTheSettingsStay)
{
    QStringList notices;
    m_store->setOnNotice([&](const QString& notice) { notices.append(notice); });
    Settings::setColorTheme("mocha");
    // Differs from the default true, so finding false in the file later proves that the value came
    // from memory.
    Settings::setCheckForUpdates(false);
    m_store->flush();
    // Cut off in the middle of a word, as by an interrupted write. The complete entry "latte"
    // before the cut must not be picked up either.
    const std::string broken = R"({"colorTheme": "latte", "checkForUpdates": tru)";
    writeFile(file().toStdString(), broken);
    Settings::setUIScale(1.25);
    m_store->flush();

    const QStringList asides = QDir(QString::fromStdString(m_home.configHome().string()))
                                   .entryList({"test.corrupt-*.json"}, QDir::Files);
    ASSERT_EQ(asides.size(), 1);
    EXPECT_EQ(readFile(m_home.configHome() / asides.front().toStdString()), broken);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().contains(asides.front())) << notices.front().toStdString();
    const QJsonObject written = onDisk();
    EXPECT_EQ(written.value("colorTheme").toString(), "mocha");
    EXPECT_EQ(written.value("checkForUpdates"), QJsonValue(false));
    EXPECT_EQ(written.value("uiScale").toDouble(), 1.25);
}

// Dotfiles tools keep the real file elsewhere and link to it.
TEST_F(SettingsTest, ALinkedFileIsWrittenThroughTheLink)
{
    // Dropped before the link is made, so that only the store called linked, which finds the link
    // at its start, uses the path.
    m_store.reset();
    const fs::path real = m_home.root() / "dotfiles/quenmar.json";
    writeFile(real, R"({"colorTheme": "latte"})");
    fs::create_symlink(real, file().toStdString());
    SettingsDefaults linked(file());
    SettingsDefaults::Redirect redirect(linked);
    EXPECT_EQ(Settings::colorTheme(), "latte");
    Settings::setUIScale(1.5);
    EXPECT_TRUE(fs::is_symlink(file().toStdString()));
    // The local redirect makes linked the current store, so this call flushes it and then reads
    // the file by way of the link.
    EXPECT_EQ(onDisk().value("uiScale").toDouble(), 1.5);
    EXPECT_EQ(onDisk().value("colorTheme").toString(), "latte");
}

// The mask 0777 leaves out the file type bits of st_mode, so only the permissions are compared:
// read and write for the owner, nothing for anybody else.
TEST_F(SettingsTest, TheFileIsTheOwnersAlone)
{
    Settings::setColorTheme("mocha");
    m_store->flush();
    struct stat info {};
    ASSERT_EQ(::stat(file().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Qt replaced the settings with an empty file when the disk was full.
TEST(SettingsOnAFullDisk, KeepTheFileWholeAndWriteLater)
{
    // Stands outside the fixture because the small disk has to be mounted on the config folder
    // before a store exists there. Destruction runs backwards, so the store is gone before the
    // disk, and the disk before the home.
    TempHome home;
    std::string whyNot;
    const auto disk = quenmar::test::SmallDisk::mount(home.configHome(), whyNot);
    // Without a mounted disk the test is skipped with the reason and does not fail.
    if (!disk)
        GTEST_SKIP() << whyNot;
    const QString path = QString::fromStdString((home.configHome() / "test.json").string());
    auto store = std::make_unique<SettingsDefaults>(path);
    store->setValue("colorTheme", "mocha");
    store->flush();
    const std::string before = readFile(path.toStdString());
    disk->fill();
    // Starts only now, so the count at the end covers the failed save and what follows it.
    quenmar::test::LogCapture log;
    // Far longer than "mocha", so the new contents cannot do with the space the old file takes up.
    store->setValue("colorTheme", QString(3000, u'x'));
    store->flush();
    EXPECT_EQ(readFile(path.toStdString()), before);
    // The change waits in memory and goes out with the next one.
    disk->makeRoom();
    store->setValue("layoutMode", "grid");
    store->flush();
    const QJsonObject written = QJsonDocument::fromJson(QByteArray::fromStdString(readFile(path.toStdString()))).object();
    EXPECT_EQ(written.value("colorTheme").toString(), QString(3000, u'x'));
    EXPECT_EQ(written.value("layoutMode").toString(), "grid");
    // One failure gives one message: the later save, which carries both changes, succeeds and adds
    // none.
    EXPECT_EQ(log.count("Einstellungen nicht gespeichert"), 1);
}

// Stored names are matched exactly, including case; anything else reads as the default. The
// setters write the name as text, not a number, so reordering an enumeration does not change
// stored files.
TEST_F(SettingsTest, EnumerationsReadOnlyTheirExactNames)
{
    store("sidebar.style", "Compact");
    EXPECT_EQ(Settings::sidebarStyle(), Settings::SidebarStyle::classic);
    Settings::setSidebarStyle(Settings::SidebarStyle::compact);
    EXPECT_EQ(m_store->value("sidebar.style"), QVariant("compact"));
    EXPECT_EQ(Settings::sidebarStyle(), Settings::SidebarStyle::compact);

    store("sounds", "loud");
    EXPECT_EQ(Settings::sounds(), Settings::SoundLevel::all);
    Settings::setSounds(Settings::SoundLevel::important);
    EXPECT_EQ(Settings::sounds(), Settings::SoundLevel::important);
    Settings::setNotifications(Settings::NotificationLevel::off);
    EXPECT_EQ(Settings::notifications(), Settings::NotificationLevel::off);
    Settings::setStatusBarDisplay(Settings::StatusBarDisplay::hidden);
    EXPECT_EQ(m_store->value("statusBar.display"), QVariant("hidden"));
    Settings::setSidebarSort(quenmar::SidebarSort::Mode::status);
    // Read with the generic function and a fallback of off, so getting status back shows that the
    // stored name was found.
    EXPECT_EQ(quenmar::readStoredEnum("sidebar.sort", quenmar::SidebarSort::Mode::off, Settings::sidebarSortNames),
              quenmar::SidebarSort::Mode::status);

    for (const char* unknown : {"fr", "", "EN"}) {
        store("language", unknown);
        EXPECT_EQ(Settings::language(), Settings::Language::system) << unknown;
    }
    // An optional tells a hook that was not called from one called with some language.
    std::optional<Settings::Language> applied;
    Settings::onLanguageChange = [&](Settings::Language language) { applied = language; };
    Settings::setLanguage(Settings::Language::en);
    // The hook is static and captures a local variable by reference. It has to be cleared before
    // the test ends, or a later setLanguage would write to a variable that no longer exists.
    Settings::onLanguageChange = nullptr;
    EXPECT_EQ(applied, Settings::Language::en);
    EXPECT_EQ(Settings::language(), Settings::Language::en);
}

// Each confirmation has its own key, "ask." followed by its name, so switching off closeGroup
// leaves closeSession asking. Names are case-sensitive: "Quit" finds nothing.
TEST_F(SettingsTest, ConfirmationSwitches)
{
    EXPECT_EQ(Settings::askFromName("adoptBackground"), Settings::Ask::adoptBackground);
    EXPECT_EQ(Settings::askFromName("Quit"), std::nullopt);
    EXPECT_EQ(Settings::askLabel(Settings::Ask::quit), "Quenmar beenden, während Claude läuft");
    Settings::setShouldAsk(Settings::Ask::closeGroup, false);
    EXPECT_EQ(onDisk().value("ask.closeGroup"), QJsonValue(false));
    EXPECT_FALSE(Settings::shouldAsk(Settings::Ask::closeGroup));
    EXPECT_TRUE(Settings::shouldAsk(Settings::Ask::closeSession));
}

// Split sizes and column counts share the prefix "layout.", so the reset cannot simply drop
// everything below it: scroll.widths and grid.2x2 go, both columns keys stay.
TEST_F(SettingsTest, SplitResetKeepsTheColumnCounts)
{
    Settings::setGridColumns(4);
    Settings::setScrollColumns(3);
    Settings::setLayoutSplits("scroll.widths", QList<double>{0.5});
    Settings::setLayoutSplits("grid.2x2", QList<double>{0.5, 0.5});
    Settings::resetLayoutSplits();
    EXPECT_EQ(m_store->keys(), QStringList({"layout.grid.columns", "layout.scroll.columns"}));
}

// Traces the order of choice: a stored folder wins, then the usual folders, with code ahead of
// Documents/GitHub when both exist, and last the home folder. The result ends in a slash in each
// case, and "~" is expanded.
TEST_F(SettingsTest, StartFolder)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(Settings::startFolder(), home + "/") << "none of the usual folders exists";
    fs::create_directories(m_home.home() / "Documents/GitHub");
    fs::create_directories(m_home.home() / "code");
    EXPECT_EQ(Settings::startFolder(), home + "/code/");
    // The test does not create this folder, yet it is returned: a stored choice is not dropped for
    // being absent.
    Settings::setStartFolder("~/work");
    EXPECT_EQ(Settings::startFolder(), home + "/work/");
    Settings::setStartFolder("/tmp");
    EXPECT_EQ(Settings::startFolder(), "/tmp/");
}

// A known name in lastAgent decides. If it is missing or unknown, like "gemini", the older switch
// counts, which is still true at that point and so gives true.
TEST_F(SettingsTest, AgentPreferenceFallsBackToTheEarlierSwitch)
{
    store("local.quickStart.usePi", true);
    EXPECT_TRUE(Settings::quickStartUsesPi());
    store("lastAgent", "claude");
    EXPECT_FALSE(Settings::quickStartUsesPi());
    store("lastAgent", "gemini");
    EXPECT_TRUE(Settings::quickStartUsesPi());
    // Turned off first, so that the true at the end can only come from the "pi" in lastAgent.
    store("local.quickStart.usePi", false);
    Settings::setLastAgent(quenmar::AgentKind::pi);
    EXPECT_EQ(m_store->value("lastAgent"), QVariant("pi"));
    EXPECT_TRUE(Settings::quickStartUsesPi());
}

// With nothing set, model and mode are given in words, while effort and bypass add no part. Once
// set, the stored values appear in a fixed order, separated by dots.
TEST_F(SettingsTest, ClaudeSummary)
{
    EXPECT_EQ(Settings::claudeSummary(), "Standardmodell · fragt nach Rechten");
    Settings::setClaudeModel("opus");
    Settings::setClaudeMode("plan");
    Settings::setClaudeEffort("high");
    Settings::setClaudeAllowBypass(true);
    EXPECT_EQ(Settings::claudeSummary(), "opus · plan · high · Bypass");
    EXPECT_EQ(Settings::claudeModelChoices().size(), 6);
    EXPECT_EQ(Settings::claudeModeChoices().front(), "");
}

// A profile that has shown the help but stores no theme counts as an existing one and is pinned to
// "mocha", so it does not slip to the present default "instrument-dark".
TEST_F(SettingsTest, ThemePinMigration)
{
    store("helpShown", true);
    quenmar::themePinMigration(*m_store);
    EXPECT_EQ(Settings::colorTheme(), "mocha");
    EXPECT_EQ(m_store->value("themePinChecked"), QVariant(true));

    Settings::setColorTheme("latte");
    quenmar::themePinMigration(*m_store);
    EXPECT_EQ(Settings::colorTheme(), "latte") << "runs once";

    // The mark is set on a first launch too. Without it, a later run that finds helpShown would
    // take this profile for an old one and pin "mocha". The value is read from the store directly
    // because Settings still uses m_store.
    SettingsDefaults first(QString::fromStdString((m_home.configHome() / "first.json").string()));
    quenmar::themePinMigration(first);
    EXPECT_FALSE(first.value("colorTheme").isValid()) << "a first launch keeps the default";
    EXPECT_EQ(first.value("themePinChecked"), QVariant(true));

    // Has helpShown but no mark, so the migration does look at it, and a theme already chosen must
    // survive.
    SettingsDefaults chosen(QString::fromStdString((m_home.configHome() / "chosen.json").string()));
    chosen.setValue("helpShown", true);
    chosen.setValue("colorTheme", "latte");
    quenmar::themePinMigration(chosen);
    EXPECT_EQ(chosen.value("colorTheme"), QVariant("latte"));
}

// An unknown font changes the family only; the size of 14 stays. The family checks need JetBrains
// Mono to be available where the test runs.
TEST_F(SettingsTest, TerminalFontFallsBackToAnInstalledMonospacedFont)
{
    Settings::setTerminalFontName("NoSuchFont-Regular");
    Settings::setTerminalFontSize(14);
    const QFont font = Settings::terminalFont();
    EXPECT_EQ(font.pointSizeF(), 14);
    EXPECT_EQ(font.family(), "JetBrains Mono");

    Settings::setTerminalFontName("JetBrainsMono-Regular");
    EXPECT_EQ(Settings::terminalFont().family(), "JetBrains Mono");
    EXPECT_TRUE(Settings::fontFamilies().contains(Settings::FontFamily{"JetBrains Mono", "JetBrains Mono"}));
}

// Seeding a named profile's settings from the default profile's.
class ProfileSettings : public ::testing::Test {
protected:
    // Adds to what the default profile's file already holds. There is no flush, so the values have
    // to be on disk by the time the local store is destroyed at the end, because the tests then
    // open profiles that read them.
    void writeStandard(const QVariantMap& values)
    {
        SettingsDefaults standard(QString::fromStdString(Profile::domainFile(Profile::standardDomain).string()));
        for (auto it = values.begin(); it != values.end(); ++it)
            standard.setValue(it.key(), it.value());
    }
    TempHome m_home;
};

TEST_F(ProfileSettings, NewSuiteTakesTheStandardDomainWithoutTheLeftOutKeys)
{
    // The keys come in near pairs to show how narrowly they are left out. folders.uses and
    // windows.open are dropped while folders.usesOld and windows.openCount are copied, so a plain
    // prefix match would be wrong for them. workspace.selected goes along with its forms ending in
    // .2 and Group.
    writeStandard({{"colorTheme", "mocha"},
                   {"terminal.fontSize", 14.0},
                   {"workspace.selected", "a"},
                   {"workspace.selected.2", "b"},
                   {"workspace.selectedGroup", "c"},
                   {"session.lastSeenSize", "10x20"},
                   {"folders.uses", QVariantMap{}},
                   {"folders.usesOld", 1.0},
                   {"windows.open", 2.0},
                   {"windows.openCount", 3.0}});

    const auto work = SettingsDefaults::open(Profile("work", 1));
    EXPECT_EQ(work->filePath(), QString::fromStdString(Profile("work", 1).settingsFile().string()));
    QStringList keys = work->keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"colorTheme", "folders.usesOld", "terminal.fontSize", "windows.openCount"}));
    EXPECT_EQ(work->value("terminal.fontSize"), QVariant(14.0));

    // Once it holds something, it evolves on its own.
    work->setValue("colorTheme", "latte");
    // Needed because work stays open: the second store on the same file can see "latte" only once
    // it is on disk.
    work->flush();
    // The profile now has values of its own, so this later addition to the default profile must
    // not reach it.
    writeStandard({{"uiScale", 2.0}});
    const auto again = SettingsDefaults::open(Profile("work", 1));
    EXPECT_EQ(again->value("colorTheme"), QVariant("latte"));
    EXPECT_FALSE(again->value("uiScale").isValid());

    // Without a name, the default profile itself is opened. Nothing is filtered there, so the keys
    // left out of copies are still present.
    const auto standard = SettingsDefaults::open(Profile(std::nullopt, 1));
    EXPECT_TRUE(standard->value("workspace.selected").isValid());
    // A profile called tmp is filled in the same way, but its number becomes part of the file
    // name: 77 gives a name ending in tmp-77.json.
    const auto temporary = SettingsDefaults::open(Profile("tmp", 77));
    EXPECT_EQ(temporary->value("colorTheme"), QVariant("mocha"));
    EXPECT_TRUE(temporary->filePath().endsWith("de.ostrel.quenmar.profile.tmp-77.json"));
}

}  // namespace
