#pragma once

#include "model/AgentKind.h"
#include "model/SettingsDefaults.h"
#include "model/SidebarSort.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace quenmar {

// Typed accessors over the profile's settings (`quenmarSettingsDefaults`).
// Nothing is cached: every getter reads the store, every setter writes at
// once, and a value of the wrong kind reads as the default.
class Settings {
public:
    template <class Enum, std::size_t N>
    using Names = std::array<std::pair<Enum, std::string_view>, N>;

    enum class Language { system, de, en };
    static constexpr Names<Language, 3> languageNames{
        {{Language::system, "system"}, {Language::de, "de"}, {Language::en, "en"}}};
    // Which events play sounds.
    enum class SoundLevel { off, important, all };
    static constexpr Names<SoundLevel, 3> soundLevelNames{
        {{SoundLevel::off, "off"}, {SoundLevel::important, "important"}, {SoundLevel::all, "all"}}};
    // Which events raise system notifications.
    enum class NotificationLevel { off, waiting, all };
    static constexpr Names<NotificationLevel, 3> notificationLevelNames{
        {{NotificationLevel::off, "off"}, {NotificationLevel::waiting, "waiting"}, {NotificationLevel::all, "all"}}};
    // The form of the item in the system tray.
    enum class StatusBarDisplay { full, icon, hidden };
    static constexpr Names<StatusBarDisplay, 3> statusBarDisplayNames{
        {{StatusBarDisplay::full, "full"}, {StatusBarDisplay::icon, "icon"}, {StatusBarDisplay::hidden, "hidden"}}};
    enum class SidebarStyle { classic, compact };
    static constexpr Names<SidebarStyle, 2> sidebarStyleNames{
        {{SidebarStyle::classic, "classic"}, {SidebarStyle::compact, "compact"}}};
    static constexpr Names<SidebarSort::Mode, 3> sidebarSortNames{{{SidebarSort::Mode::off, "off"},
                                                                    {SidebarSort::Mode::alpha, "alpha"},
                                                                    {SidebarSort::Mode::status, "status"}}};

    // The confirmations the user can switch off.
    enum class Ask { closeSession, closeGroup, stopSession, quit, adoptBackground };
    static constexpr Names<Ask, 5> askNames{{{Ask::closeSession, "closeSession"},
                                             {Ask::closeGroup, "closeGroup"},
                                             {Ask::stopSession, "stopSession"},
                                             {Ask::quit, "quit"},
                                             {Ask::adoptBackground, "adoptBackground"}}};
    static std::optional<Ask> askFromName(const QString& name);
    static QString askLabel(Ask ask);

    static QString terminalFontName();
    static void setTerminalFontName(const QString& name);
    static double terminalFontSize();
    static void setTerminalFontSize(double size);
    static double terminalLineSpacing();
    static void setTerminalLineSpacing(double factor);
    static int terminalScrollback();
    static void setTerminalScrollback(int lines);
    static double terminalPadding();
    static void setTerminalPadding(double points);
    static bool terminalMetal();
    static void setTerminalMetal(bool on);
    static double tilesGap();
    static void setTilesGap(double points);
    static double tilesOpacity();
    static void setTilesOpacity(double alpha);
    static double uiScale();
    static void setUIScale(double factor);
    static QString colorTheme();
    static void setColorTheme(const QString& id);

    // The most columns the status bar's stepper offers.
    static constexpr int maxColumns = 12;
    static int gridColumns();
    static void setGridColumns(int columns);
    static int scrollColumns();
    static void setScrollColumns(int columns);
    static std::optional<QList<double>> layoutSplits(const QString& name);
    static void setLayoutSplits(const QString& name, const std::optional<QList<double>>& splits);
    // Removes every saved split position; the two column counts stay.
    static void resetLayoutSplits();
    static QString customSplits();
    static void setCustomSplits(const QString& text);
    static QString backgroundImage();
    static void setBackgroundImage(const QString& path);

    static bool sidebarShowAge();
    static void setSidebarShowAge(bool on);
    static bool sidebarGrouped();
    static void setSidebarGrouped(bool on);
    static QStringList flatOrder();
    static void setFlatOrder(const QStringList& keys);
    static bool showLastMessage();
    static void setShowLastMessage(bool on);
    static bool stackShowPath();
    static void setStackShowPath(bool on);
    static bool closeTileOnExit();
    static void setCloseTileOnExit(bool on);
    static int autoDetachMinutes();
    static void setAutoDetachMinutes(int minutes);

    // Always ends with "/"; "~" at the start stands for the home folder.
    static QString startFolder();
    // As stored, only a leading "~" expanded: how the settings page shows it.
    static QString storedStartFolder();
    static void setStartFolder(const QString& path);
    static QString defaultStartFolder();
    static QString editorCommand();
    static void setEditorCommand(const QString& command);

    static bool autoShowWaiting();
    static void setAutoShowWaiting(bool on);
    static bool autoShowRunning();
    static void setAutoShowRunning(bool on);
    static bool autoAllSessions();
    static void setAutoAllSessions(bool on);
    static bool checkForUpdates();
    static void setCheckForUpdates(bool on);
    static bool shouldAsk(Ask ask);
    static void setShouldAsk(Ask ask, bool on);

    static QString claudeModel();
    static void setClaudeModel(const QString& model);
    static QString claudeMode();
    static void setClaudeMode(const QString& mode);
    static QString claudeEffort();
    static void setClaudeEffort(const QString& effort);
    static bool claudeAllowBypass();
    static void setClaudeAllowBypass(bool on);
    static bool claudeFullscreen();
    static void setClaudeFullscreen(bool on);
    static bool controlOtherSessions();
    static void setControlOtherSessions(bool on);
    static const QStringList& claudeModeChoices();
    static const QStringList& claudeModelChoices();
    static const QStringList& claudeEffortChoices();
    static QString claudeSummary();

    static bool quickStartUsesPi();
    static void setLastAgent(AgentKind agent);
    // Nothing removes the key.
    static void setAccountsIndex(const std::optional<QByteArray>& data);

    static bool autoSwitchEnabled();
    static void setAutoSwitchEnabled(bool on);
    static int autoSwitchThreshold();
    static void setAutoSwitchThreshold(int percent);
    static bool autoSwitchOnPace();
    static void setAutoSwitchOnPace(bool on);
    static bool autoSwitchNotice();
    static void setAutoSwitchNotice(bool on);
    static bool autoSwitchPaceWarning();
    static void setAutoSwitchPaceWarning(bool on);
    static bool barUsageSession();
    static void setBarUsageSession(bool on);
    static bool barUsageWeekly();
    static void setBarUsageWeekly(bool on);
    static bool barUsageFable();
    static void setBarUsageFable(bool on);

    static StatusBarDisplay statusBarDisplay();
    static void setStatusBarDisplay(StatusBarDisplay display);
    static SoundLevel sounds();
    static void setSounds(SoundLevel level);
    static NotificationLevel notifications();
    static void setNotifications(NotificationLevel level);
    static Language language();
    // Stores the choice, then applies it through `onLanguageChange`.
    static void setLanguage(Language language);
    // Set by the interface layer, which owns the translations.
    static inline std::function<void(Language)> onLanguageChange;
    static void setSidebarSort(SidebarSort::Mode mode);
    static SidebarStyle sidebarStyle();
    static void setSidebarStyle(SidebarStyle style);

    // "remote.recent": the remote hosts of the latest starts, newest first.
    static QStringList remoteRecent();
    static void setRemoteRecent(const QStringList& hosts);

    static QStringList enabledExtensions();
    static void setEnabledExtensions(const QStringList& names);
    static QStringList acknowledgedExtensions();
    static void setAcknowledgedExtensions(const QStringList& names);
    static QMap<QString, QString> extensionOrigins();
    static void setExtensionOrigins(const QMap<QString, QString>& origins);

    // The application's version, or "0" when it has none.
    static QString appVersion();

    // The terminal font at `terminalFontSize`: the chosen font when it is
    // installed, else JetBrains Mono, else the system's fixed font.
    static QFont terminalFont();
    // The installed family a stored font name stands for: the family itself
    // in any case, or a PostScript-style name ("JetBrainsMonoNF-Regular").
    static std::optional<QString> installedFontFamily(const QString& name);
    struct FontFamily {
        QString name;
        QString display;
        bool operator==(const FontFamily&) const = default;
    };
    // Installed fixed-pitch families with a regular face, for the font picker.
    static QList<FontFamily> fontFamilies();
};

// Once per profile: someone who ran the application before and never chose
// a colour theme keeps the one that was the default then.
void themePinMigration(SettingsDefaults& defaults);

}  // namespace quenmar
