/*
 * Gives typed access to the stored settings, one getter and setter for each value. Getters check
 * the type of what is stored and fall back to a default when it is missing or of another type, so
 * a damaged entry costs only itself. Setters mostly store what they are given; ranges are applied
 * on reading, which also covers values that came into the store another way. Enumerations are
 * stored by name through tables shared between reading and writing. The theme migration at the end
 * works on the store handed to it.
 */
#include "model/Settings.h"

#include "platform/Localized.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QVariantMap>

#include <cmath>

namespace quenmar {

namespace {

SettingsDefaults& store()
{
    return quenmarSettingsDefaults();
}

// Decides by the stored type, because QVariant would also convert a text such as "12" or a boolean
// to a number. Those read as the fallback instead.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool readBool(const char* key, bool fallback)
{
    const QVariant value = store().value(QLatin1StringView(key));
    // A missing key gives an invalid variant, which fails the type check like any foreign type.
    // Without the check toBool would turn a text such as "no" into true.
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

double readDouble(const char* key, double fallback)
{
    const QVariant value = store().value(QLatin1StringView(key));
    // May return NaN or an infinity if one is stored; readBoundedDouble sorts these out.
    return isNumber(value) ? value.toDouble() : fallback;
}

std::optional<QString> readOptionalString(const QString& key)
{
    const QVariant value = store().value(key);
    // Keeps "not stored" apart from "stored as empty text": the first gives nullopt, the second an
    // empty string.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QString readString(const char* key, const QString& fallback = {})
{
    // The fallback stands in only for a missing or foreign value; a stored empty text is returned
    // as it is.
    return readOptionalString(QLatin1StringView(key)).value_or(fallback);
}

// A list with any element that is no string reads as empty.
QStringList readStringList(const char* key)
{
    const QVariant value = store().value(QLatin1StringView(key));
    // Both list types are accepted, since the setters hand over a QStringList while a store may
    // give back a list of variants. toList converts either one.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return {};
    QStringList list;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return {};
        list.append(element.toString());
    }
    return list;
}

// Whole-number settings kept as doubles: at or below the lower bound reads
// the lower bound, above the upper the upper, then truncated toward zero.
int readClampedInteger(const char* key, int fallback, int lower, int upper)
{
    const QVariant value = store().value(QLatin1StringView(key));
    double number = isNumber(value) ? value.toDouble() : fallback;
    // Must come before the clamping: NaN would pass through both comparisons, and casting it to
    // int is undefined. An infinity also gives the fallback, not an end of the range.
    if (!std::isfinite(number))
        number = fallback;
    // With the bounds 50 and 99, a stored 30 gives 50, 72.8 gives 72 and 120 gives 99.
    number = number <= lower ? lower : std::min(number, static_cast<double>(upper));
    return static_cast<int>(std::trunc(number));
}

// A number the settings offer on a slider or a stepper: a stored value
// outside that range (a hand-edited file, an older version) would leave the
// window blank or unusable, so it reads as the nearest end of the range.
double readBoundedDouble(const char* key, double fallback, double lower, double upper)
{
    const double number = readDouble(key, fallback);
    // std::clamp lets NaN through, hence the test first. For the font size, 200 reads as 72 and 3
    // as 6, while an infinity reads as the default 12. `lower` must not exceed `upper`.
    return std::isfinite(number) ? std::clamp(number, lower, upper) : fallback;
}

int readBoundedInteger(const char* key, int fallback, int lower, int upper)
{
    // Truncated only after the bounds are applied, so the cast cannot overflow: 2.9 columns read
    // as 2.
    return static_cast<int>(std::trunc(readBoundedDouble(key, fallback, lower, upper)));
}

void write(const char* key, const QVariant& value)
{
    store().setValue(QLatin1StringView(key), value);
}

QString askKey(Settings::Ask ask)
{
    // The name from askNames becomes part of the key, so renaming an entry there loses the answer
    // stored under the old name.
    return QStringLiteral("ask.") + storedEnumText(ask, Settings::askNames);
}

}  // namespace

// Returns the family in the spelling the font database uses, which may differ from `name` in case
// and spaces. The full name is tried against all families before the compact form, so an exact
// family wins over a looser match. nullopt means that neither form is installed.
std::optional<QString> Settings::installedFontFamily(const QString& name)
{
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    }
    // A PostScript-style name ("JetBrainsMonoNF-Regular") names the family
    // without its spaces and the regular face.
    QString compact = name;
    if (compact.endsWith(QLatin1StringView("-Regular")))
        compact.chop(8);
    for (const QString& family : families) {
        // Works on a copy, because remove changes the string in place. Only the family loses its
        // spaces: a family "JetBrainsMono NF" becomes "JetBrainsMonoNF" and matches
        // "JetBrainsMonoNF-Regular" after its ending is cut.
        if (QString(family).remove(QLatin1Char(' ')).compare(compact, Qt::CaseInsensitive) == 0)
            return family;
    }
    return std::nullopt;
}

std::optional<Settings::Ask> Settings::askFromName(const QString& name)
{
    for (const auto& [ask, raw] : askNames) {
        // The comparison is exact, including case. The length is passed along because a view need
        // not end in a null character.
        if (name == QLatin1StringView(raw.data(), static_cast<qsizetype>(raw.size())))
            return ask;
    }
    return std::nullopt;
}

QString Settings::askLabel(Ask ask)
{
    switch (ask) {
    case Ask::closeSession:
        return localized("Session beenden und entfernen");
    case Ask::closeGroup:
        return localized("Gruppe schließen");
    case Ask::stopSession:
        return localized("Session stoppen");
    case Ask::quit:
        return localized("Quenmar beenden, während Claude läuft");
    case Ask::adoptBackground:
        return localized("Hintergrund-Sessions übernehmen");
    }
    return {};
}

QString Settings::terminalFontName() { return readString("terminal.fontName", QStringLiteral("JetBrainsMonoNF-Regular")); }
void Settings::setTerminalFontName(const QString& name) { write("terminal.fontName", name); }
double Settings::terminalFontSize() { return readBoundedDouble("terminal.fontSize", 12, 6, 72); }
// Here the range is applied on writing as well. The order of the arguments matters: std::max(6.0,
// size) gives 6.0 for NaN, so NaN is never stored.
void Settings::setTerminalFontSize(double size) { write("terminal.fontSize", std::min(std::max(6.0, size), 72.0)); }
double Settings::terminalLineSpacing() { return readBoundedDouble("terminal.lineSpacing", 1.0, 0.5, 3.0); }
// Stored as given; the range from 0.5 to 3.0 takes effect in the getter.
void Settings::setTerminalLineSpacing(double factor) { write("terminal.lineSpacing", factor); }
int Settings::terminalScrollback() { return readClampedInteger("terminal.scrollback", 10000, 1000, 50000); }
// Stored as a double, like the other settings read through readClampedInteger. A count of 200 is
// stored as such and reads back as 1000.
void Settings::setTerminalScrollback(int lines) { write("terminal.scrollback", static_cast<double>(lines)); }
double Settings::terminalPadding() { return readBoundedDouble("terminal.padding", 0, 0, 64); }
void Settings::setTerminalPadding(double points) { write("terminal.padding", points); }
bool Settings::terminalMetal() { return readBool("terminal.metal", true); }
void Settings::setTerminalMetal(bool on) { write("terminal.metal", on); }
double Settings::tilesGap() { return readBoundedDouble("tiles.gap", 6, 0, 64); }
void Settings::setTilesGap(double points) { write("tiles.gap", points); }
double Settings::tilesOpacity() { return readBoundedDouble("tiles.opacity", 1.0, 0, 1); }
void Settings::setTilesOpacity(double alpha) { write("tiles.opacity", alpha); }
double Settings::uiScale() { return readBoundedDouble("uiScale", 1.0, 0.5, 2.0); }
void Settings::setUIScale(double factor) { write("uiScale", factor); }
QString Settings::colorTheme() { return readString("colorTheme", QStringLiteral("instrument-dark")); }
void Settings::setColorTheme(const QString& id) { write("colorTheme", id); }

int Settings::gridColumns() { return readBoundedInteger("layout.grid.columns", 0, 0, maxColumns); }
void Settings::setGridColumns(int columns) { write("layout.grid.columns", columns); }
int Settings::scrollColumns()
{
    const int columns = readBoundedInteger("layout.scroll.columns", 2, 1, maxColumns);
    return columns < 2 ? 1 : columns;
}
// Zero and negative counts are stored as 1. A count above maxColumns is stored unchanged and cut
// when read.
void Settings::setScrollColumns(int columns) { write("layout.scroll.columns", columns < 2 ? 1 : columns); }

// All or nothing: one element that is no number makes the whole list nullopt, the same answer as
// for a missing key. A stored empty list is a value of its own and comes back empty.
std::optional<QList<double>> Settings::layoutSplits(const QString& name)
{
    const QVariant value = store().value(QStringLiteral("layout.") + name);
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<double> splits;
    for (const QVariant& element : value.toList()) {
        if (!isNumber(element))
            return std::nullopt;
        splits.append(element.toDouble());
    }
    return splits;
}

void Settings::setLayoutSplits(const QString& name, const std::optional<QList<double>>& splits)
{
    // The splits share the prefix "layout." with the column counts, so `name` must be neither
    // "grid.columns" nor "scroll.columns", or it would overwrite or remove that count.
    const QString key = QStringLiteral("layout.") + name;
    if (!splits) {
        store().remove(key);
        return;
    }
    // Each number is wrapped on its own so that the stored value is a list of variants. A
    // QList<double> put into a QVariant directly has another type, which layoutSplits would
    // refuse.
    QVariantList list;
    for (double split : *splits)
        list.append(split);
    store().setValue(key, list);
}

void Settings::resetLayoutSplits()
{
    // Finds the splits by their prefix instead of a list of known names, so those of any layout
    // name go. The two column counts share the prefix and must be excepted here; so must any
    // further "layout." setting that is to survive a reset.
    for (const QString& key : store().keys()) {
        if (key.startsWith(QLatin1StringView("layout.")) && key != QLatin1StringView("layout.grid.columns") &&
            key != QLatin1StringView("layout.scroll.columns"))
            store().remove(key);
    }
}

QString Settings::customSplits() { return readString("workspace.custom.splits"); }
void Settings::setCustomSplits(const QString& text) { write("workspace.custom.splits", text); }
QString Settings::backgroundImage() { return readString("workspace.backgroundImage"); }
void Settings::setBackgroundImage(const QString& path) { write("workspace.backgroundImage", path); }

bool Settings::sidebarShowAge() { return readBool("sidebar.showAge", true); }
void Settings::setSidebarShowAge(bool on) { write("sidebar.showAge", on); }
bool Settings::sidebarGrouped() { return readBool("sidebar.grouped", true); }
void Settings::setSidebarGrouped(bool on) { write("sidebar.grouped", on); }
QStringList Settings::flatOrder() { return readStringList("sidebar.flatOrder"); }
void Settings::setFlatOrder(const QStringList& keys) { write("sidebar.flatOrder", keys); }
bool Settings::showLastMessage() { return readBool("showLastMessage", false); }
void Settings::setShowLastMessage(bool on) { write("showLastMessage", on); }
bool Settings::stackShowPath() { return readBool("stackShowPath", true); }
void Settings::setStackShowPath(bool on) { write("stackShowPath", on); }
bool Settings::closeTileOnExit() { return readBool("closeTileOnExit", false); }
void Settings::setCloseTileOnExit(bool on) { write("closeTileOnExit", on); }
int Settings::autoDetachMinutes() { return readClampedInteger("autoDetachMinutes", 0, 0, 240); }
void Settings::setAutoDetachMinutes(int minutes) { write("autoDetachMinutes", static_cast<double>(minutes)); }

QString Settings::storedStartFolder()
{
    QString folder = readOptionalString(QStringLiteral("startFolder")).value_or(defaultStartFolder());
    // Only the leading tilde is replaced and the rest is kept, so "~/code" becomes the home folder
    // followed by "/code".
    if (folder.startsWith(QLatin1Char('~')))
        folder = QDir::homePath() + folder.mid(1);
    return folder;
}

QString Settings::startFolder()
{
    QString folder = storedStartFolder();
    // Callers get a path that ends in exactly the slash already there or the one added, so a name
    // can be appended directly.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void Settings::setStartFolder(const QString& path) { write("startFolder", path); }

QString Settings::defaultStartFolder()
{
    const QString home = QDir::homePath();
    // The order is the preference: the first name that exists as a folder wins, and a link to a
    // folder counts too. The result is not stored, so the default can change when an earlier name
    // in the list appears later. With none of them present the home folder itself serves.
    for (const char* name : {"development", "Development", "Projects", "projects", "code", "Code", "src", "workspace",
                             "git", "Documents/GitHub"}) {
        const QString candidate = home + QLatin1Char('/') + QLatin1StringView(name);
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    return home;
}

QString Settings::editorCommand() { return readString("editorCommand"); }
void Settings::setEditorCommand(const QString& command) { write("editorCommand", command); }

bool Settings::autoShowWaiting() { return readBool("auto.waiting", true); }
void Settings::setAutoShowWaiting(bool on) { write("auto.waiting", on); }
bool Settings::autoShowRunning() { return readBool("auto.running", false); }
void Settings::setAutoShowRunning(bool on) { write("auto.running", on); }
bool Settings::autoAllSessions() { return readBool("auto.allSessions", true); }
void Settings::setAutoAllSessions(bool on) { write("auto.allSessions", on); }
bool Settings::checkForUpdates() { return readBool("checkForUpdates", true); }
void Settings::setCheckForUpdates(bool on) { write("checkForUpdates", on); }

bool Settings::shouldAsk(Ask ask)
{
    const QVariant value = store().value(askKey(ask));
    // Asks unless a stored boolean says otherwise: a missing or unreadable answer must not silence
    // a question.
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

void Settings::setShouldAsk(Ask ask, bool on) { store().setValue(askKey(ask), on); }

QString Settings::claudeModel() { return readString("claude.model"); }
void Settings::setClaudeModel(const QString& model) { write("claude.model", model); }
QString Settings::claudeMode() { return readString("claude.mode"); }
void Settings::setClaudeMode(const QString& mode) { write("claude.mode", mode); }
QString Settings::claudeEffort() { return readString("claude.effort"); }
void Settings::setClaudeEffort(const QString& effort) { write("claude.effort", effort); }
// Stays off unless a boolean true is stored; a text or number does not turn it on.
bool Settings::claudeAllowBypass() { return readBool("claude.allowBypass", false); }
void Settings::setClaudeAllowBypass(bool on) { write("claude.allowBypass", on); }
bool Settings::claudeFullscreen() { return readBool("claude.fullscreen", true); }
void Settings::setClaudeFullscreen(bool on) { write("claude.fullscreen", on); }
bool Settings::controlOtherSessions() { return readBool("control.otherSessions", true); }
void Settings::setControlOtherSessions(bool on) { write("control.otherSessions", on); }

// The first, empty choice is what claudeMode returns when nothing is stored. The list does not
// limit reading: claudeMode gives back any stored text, even one not offered here. The same holds
// for the model and effort lists below.
const QStringList& Settings::claudeModeChoices()
{
    static const QStringList choices{
        QString(), QStringLiteral("acceptEdits"), QStringLiteral("auto"), QStringLiteral("plan"),
        QStringLiteral("dontAsk"), QStringLiteral("bypassPermissions")};
    return choices;
}

const QStringList& Settings::claudeModelChoices()
{
    static const QStringList choices{QString(),
                                     QStringLiteral("fable"),
                                     QStringLiteral("opus"),
                                     QStringLiteral("claude-opus-4-8[1m]"),
                                     QStringLiteral("sonnet"),
                                     QStringLiteral("haiku")};
    return choices;
}

const QStringList& Settings::claudeEffortChoices()
{
    static const QStringList choices{QString(),           QStringLiteral("low"),   QStringLiteral("medium"),
                                     QStringLiteral("high"), QStringLiteral("xhigh"), QStringLiteral("max")};
    return choices;
}

QString Settings::claudeSummary()
{
    // Model and mode always take part, with a phrase in place of an empty value; effort and bypass
    // appear only when set. Before translation, nothing stored gives "Standardmodell · fragt nach
    // Rechten", and model "opus" with effort "high" gives "opus · fragt nach Rechten · high".
    QStringList parts;
    const QString model = claudeModel();
    parts << (model.isEmpty() ? localized("Standardmodell") : model);
    const QString mode = claudeMode();
    parts << (mode.isEmpty() ? localized("fragt nach Rechten") : mode);
    if (const QString effort = claudeEffort(); !effort.isEmpty())
        parts << effort;
    if (claudeAllowBypass())
        parts << localized("Bypass");
    return parts.join(QStringLiteral(" · "));
}

bool Settings::quickStartUsesPi()
{
    // The agent used last outranks the setting. An empty optional equals neither name, so without
    // a known last agent the stored preference decides, and without that the answer is false.
    const auto last = readOptionalString(QStringLiteral("lastAgent"));
    if (last == QLatin1StringView("pi"))
        return true;
    if (last == QLatin1StringView("claude"))
        return false;
    return readBool("local.quickStart.usePi", false);
}

// The text comes from agentKindNames, while quickStartUsesPi compares with "pi" and "claude"
// spelled out. The two must stay in step, or the last agent is ignored.
void Settings::setLastAgent(AgentKind agent) { write("lastAgent", storedEnumText(agent, agentKindNames)); }

void Settings::setAccountsIndex(const std::optional<QByteArray>& data)
{
    // Empty data is still written as a value; only nullopt removes the entry.
    if (data)
        write("accounts.index", *data);
    else
        store().remove(QStringLiteral("accounts.index"));
}

bool Settings::autoSwitchEnabled() { return readBool("autoswitch.enabled", false); }
void Settings::setAutoSwitchEnabled(bool on) { write("autoswitch.enabled", on); }
int Settings::autoSwitchThreshold() { return readClampedInteger("autoswitch.threshold", 90, 50, 99); }
void Settings::setAutoSwitchThreshold(int percent) { write("autoswitch.threshold", static_cast<double>(percent)); }
bool Settings::autoSwitchOnPace() { return readBool("autoswitch.onPace", false); }
void Settings::setAutoSwitchOnPace(bool on) { write("autoswitch.onPace", on); }
bool Settings::autoSwitchNotice() { return readBool("autoswitch.notice", true); }
void Settings::setAutoSwitchNotice(bool on) { write("autoswitch.notice", on); }
bool Settings::autoSwitchPaceWarning() { return readBool("autoswitch.paceWarning", true); }
void Settings::setAutoSwitchPaceWarning(bool on) { write("autoswitch.paceWarning", on); }
bool Settings::barUsageSession() { return readBool("bar.usage.session", true); }
void Settings::setBarUsageSession(bool on) { write("bar.usage.session", on); }
bool Settings::barUsageWeekly() { return readBool("bar.usage.weekly", true); }
void Settings::setBarUsageWeekly(bool on) { write("bar.usage.weekly", on); }
bool Settings::barUsageFable() { return readBool("bar.usage.fable", true); }
void Settings::setBarUsageFable(bool on) { write("bar.usage.fable", on); }

Settings::StatusBarDisplay Settings::statusBarDisplay()
{
    return readStoredEnum(QStringLiteral("statusBar.display"), StatusBarDisplay::full, statusBarDisplayNames);
}
void Settings::setStatusBarDisplay(StatusBarDisplay display)
{
    write("statusBar.display", storedEnumText(display, statusBarDisplayNames));
}
Settings::SoundLevel Settings::sounds()
{
    return readStoredEnum(QStringLiteral("sounds"), SoundLevel::all, soundLevelNames);
}
void Settings::setSounds(SoundLevel level) { write("sounds", storedEnumText(level, soundLevelNames)); }
Settings::NotificationLevel Settings::notifications()
{
    return readStoredEnum(QStringLiteral("notifications"), NotificationLevel::waiting, notificationLevelNames);
}
void Settings::setNotifications(NotificationLevel level)
{
    write("notifications", storedEnumText(level, notificationLevelNames));
}
Settings::Language Settings::language()
{
    return readStoredEnum(QStringLiteral("language"), Language::system, languageNames);
}
void Settings::setLanguage(Language language)
{
    // Stored before the callback runs, so a listener that reads the setting finds the new
    // language. The callback is optional and also runs when the language is set to the one already
    // in use.
    write("language", storedEnumText(language, languageNames));
    if (onLanguageChange)
        onLanguageChange(language);
}
void Settings::setSidebarSort(SidebarSort::Mode mode) { write("sidebar.sort", storedEnumText(mode, sidebarSortNames)); }
Settings::SidebarStyle Settings::sidebarStyle()
{
    // Everything but the exact text "compact" reads as classic, including a missing value. The
    // setter takes its text from sidebarStyleNames, so that table must keep this spelling for
    // compact.
    return readString("sidebar.style") == QLatin1StringView("compact") ? SidebarStyle::compact : SidebarStyle::classic;
}
void Settings::setSidebarStyle(SidebarStyle style) { write("sidebar.style", storedEnumText(style, sidebarStyleNames)); }

QStringList Settings::remoteRecent() { return readStringList("remote.recent"); }
void Settings::setRemoteRecent(const QStringList& hosts) { write("remote.recent", hosts); }

QStringList Settings::enabledExtensions() { return readStringList("extensions.enabled"); }
void Settings::setEnabledExtensions(const QStringList& names) { write("extensions.enabled", names); }
QStringList Settings::acknowledgedExtensions() { return readStringList("extensions.acknowledged"); }
void Settings::setAcknowledgedExtensions(const QStringList& names) { write("extensions.acknowledged", names); }

QMap<QString, QString> Settings::extensionOrigins()
{
    const QVariant value = store().value(QStringLiteral("extensions.origins"));
    if (value.typeId() != QMetaType::QVariantMap)
        return {};
    QMap<QString, QString> origins;
    const QVariantMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // One value that is no text discards the whole map, so callers never work with part of the
        // origins.
        if (it.value().typeId() != QMetaType::QString)
            return {};
        origins.insert(it.key(), it.value().toString());
    }
    return origins;
}

void Settings::setExtensionOrigins(const QMap<QString, QString>& origins)
{
    // Rebuilt as a QVariantMap because the getter checks for that type. A QMap<QString, QString>
    // in a QVariant would have a type of its own and read back as empty.
    QVariantMap map;
    for (auto it = origins.begin(); it != origins.end(); ++it)
        map.insert(it.key(), it.value());
    write("extensions.origins", map);
}

QString Settings::appVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

QFont Settings::terminalFont()
{
    const double size = terminalFontSize();
    // Tries the chosen font, then the default, then a plain family name, and takes the first one
    // installed. The check is needed because QFont accepts an unknown family and silently
    // substitutes another, perhaps one without fixed width.
    for (const QString& name : {terminalFontName(), QStringLiteral("JetBrainsMonoNF-Regular"), QStringLiteral("JetBrains Mono")}) {
        if (const auto family = installedFontFamily(name)) {
            QFont font(*family);
            font.setPointSizeF(size);
            font.setStyleHint(QFont::Monospace);
            return font;
        }
    }
    // With none of the names installed the system's fixed-width font serves. It brings its own
    // size and possibly weight, so both are set here.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    font.setWeight(QFont::Normal);
    return font;
}

QList<Settings::FontFamily> Settings::fontFamilies()
{
    QList<FontFamily> list;
    for (const QString& family : QFontDatabase::families()) {
        // Asks for a style named exactly "Regular": a fixed-width family whose upright face has
        // another name is not offered.
        if (QFontDatabase::isFixedPitch(family) && QFontDatabase::styles(family).contains(QLatin1StringView("Regular")))
            list.append({family, family});
    }
    return list;
}

// Runs its decision once for each store and records that in "themePinChecked". It must run before
// "helpShown" is first set to true in a new store, or that store would be pinned as well.
void themePinMigration(SettingsDefaults& defaults)
{
    auto isTrue = [&](const char* key) {
        const QVariant value = defaults.value(QLatin1StringView(key));
        return value.typeId() == QMetaType::Bool && value.toBool();
    };
    if (isTrue("themePinChecked"))
        return;
    // An invalid variant means that no theme was ever stored, so a theme already chosen is left
    // alone. With "helpShown" true and no theme, "mocha" is written and colorTheme no longer falls
    // back to "instrument-dark"; with "helpShown" missing or false that default stays in force.
    if (isTrue("helpShown") &&
        !defaults.value(QStringLiteral("colorTheme")).isValid())
        defaults.setValue(QStringLiteral("colorTheme"), QStringLiteral("mocha"));
    // Set whether or not a theme was written, so a later "helpShown" cannot trigger the pin. It
    // comes last: if the run ends before it, the next one repeats the check and finds any theme
    // already written.
    defaults.setValue(QStringLiteral("themePinChecked"), true);
}

}  // namespace quenmar
