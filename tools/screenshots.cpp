// Runs the desktop application on a demo profile in a home of its own,
// drives it through its objects and writes PNGs of the main window into the
// folder given as the first argument (build/screenshots by default).
// tools/screenshots starts it under Xvfb.
#include "settings/LocalModelsAccess.h"
#include "settings/OllamaSettings.h"
#include "settings/LocalTextField.h"
#include "localmodels/LocalSettings.h"
#include "app/AppDelegate.h"
#include "app/HistoryResume.h"
#include "app/MenuCommands.h"
#include "app/SessionActions.h"
#include "model/SessionStatus.h"
#include "sessions/SessionRegistry.h"
#include "terminal/TerminalView.h"
#include "app/LiveExtensionServices.h"
#include "extensions/ExtensionManager.h"
#include "extensions/ExtensionsFolder.h"
#include "extensionviews/ExtensionsModel.h"
#include "extensionviews/ExtensionsView.h"
#include "ui/ExtensionPanelBase.h"
#include "ui/FooterBarBase.h"
#include "model/GroupStore.h"
#include "model/Hotkey.h"
#include "model/HotkeyAction.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "core/Clock.h"
#include "core/Profile.h"
#include "statusbar/StatusBarView.h"
#include "statusbar/StatusItemController.h"
#include "workspace/WorkspaceView.h"
#include "ui/DialogFoot.h"
#include "ui/EditGroupModel.h"
#include "ui/EditGroupView.h"
#include "ui/FlippedView.h"
#include "ui/FilterBar.h"
#include "ui/FilterKeyHook.h"
#include "ui/ListFilter.h"
#include "ui/MainWindowController.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayWidth.h"
#include "ui/RenameSessionView.h"
#include "ui/SheetCaption.h"
#include "ui/SheetPresenter.h"
#include "ui/ThemeNotifier.h"
#include "ui/MonoFont.h"
#include "ui/ColorTheme.h"
#include "sidebar/SidebarView.h"
#include "model/FolderIndex.h"
#include "newsession/AgentPickModel.h"
#include "newsession/AgentPickView.h"
#include "newsession/NewSessionModel.h"
#include "newsession/NewSessionView.h"
#include "newsession/QuickStartModel.h"
#include "newsession/QuickStartView.h"
#include "ui/PathField.h"
#include "history/HistoryIndex.h"
#include "palette/PaletteWindow.h"
#include "app/MenuCommands.h"
#include "accounts/AccountService.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsView.h"
#include "stats/LimitCard.h"
#include "stats/LimitChart.h"
#include "stats/LimitsSection.h"
#include "stats/PromptChart.h"
#include "stats/PromptsSection.h"
#include "stats/StatsModel.h"
#include "stats/StatsView.h"

#include "support/DemoLocalModels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPromise>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QMimeData>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace quenmar;

namespace {

// A fresh home, so the demo profile touches nothing of the user's.
void useHome(const QString& home)
{
    // The XDG variables are set along with HOME because values inherited from the user's session
    // would take precedence over the defaults below HOME.
    const auto set = [](const char* name, const QString& value) { qputenv(name, value.toLocal8Bit()); };
    set("HOME", home);
    set("XDG_DATA_HOME", home + "/.local/share");
    set("XDG_CONFIG_HOME", home + "/.config");
    set("XDG_CACHE_HOME", home + "/.cache");
    qunsetenv("QUENMAR_PROFILE");
}

// The demo's project folders below the temporary home, so Claude Code can
// run in them.
const std::pair<const char*, const char*> demoProjects[] = {{"dev/quenmar", "quenmar"}, {"dev/website", "website"}};

void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

void seedDemoProfile(const QString& home)
{
    const QString folder = QString::fromStdString(profileDataFolder().string());
    GroupStore groups(folder + "/groups.json");
    for (const auto& [path, name] : demoProjects) {
        QDir().mkpath(home + '/' + path);
        groups.add(groups.makeGroup(home + '/' + path, QString(name)));
    }
    groups.save();
    const QString build = home + '/' + demoProjects[0].first + "/build.sh";
    writeText(build, "#!/bin/sh\nfor i in $(seq 1 240); do echo \"[$i/240] Baue src/modul$i.cpp\"; sleep 1; done\n");
    QFile::setPermissions(build, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Claude Code for the demo: the copy tools/setup installed, linked where the
// application looks for it in the demo home, talking to the model stand-in
// on 127.0.0.1. It has finished onboarding, trusts the demo's folders, and
// may run the demo project's slow build without asking, so one session keeps
// working.
class DemoClaude {
public:
    explicit DemoClaude(const QString& home)
    {
        if (!QFileInfo(QStringLiteral(QUENMAR_DEMO_CLAUDE)).isExecutable()) {
            std::fprintf(stderr, "screenshots: no Claude Code in build/npm; run tools/setup\n");
            return;
        }
        QDir().mkpath(home + "/.local/bin");
        QFile::link(QStringLiteral(QUENMAR_DEMO_CLAUDE), home + "/.local/bin/claude");
        QJsonObject projects;
        for (const auto& [path, name] : demoProjects)
            projects.insert(home + '/' + path, QJsonObject{{"hasTrustDialogAccepted", true}});
        const QString key = QStringLiteral("sk-ant-demo-0000000000000000000000");
        writeText(home + "/.claude.json",
                  QJsonDocument(QJsonObject{{"hasCompletedOnboarding", true},
                                            {"customApiKeyResponses",
                                             QJsonObject{{"approved", QJsonArray{key.right(20)}}, {"rejected", QJsonArray{}}}},
                                            {"projects", projects}})
                      .toJson());
        writeText(home + "/.claude/settings.json",
                  QJsonDocument(QJsonObject{{"permissions", QJsonObject{{"defaultMode", "default"}, {"allow", QJsonArray{"Bash(./build.sh:*)"}}}}}).toJson());
        m_server.setProgram(QStringLiteral("python3"));
        m_server.setArguments({QStringLiteral(QUENMAR_DEMO_MODEL_SERVER), QStringLiteral("0")});
        m_server.start();
        // The server prints its port once it listens.
        if (!m_server.waitForReadyRead(60'000)) {
            std::fprintf(stderr, "screenshots: the model stand-in did not start\n");
            return;
        }
        const int port = m_server.readLine().trimmed().toInt();
        qputenv("ANTHROPIC_BASE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(port));
        qputenv("ANTHROPIC_API_KEY", key.toLatin1());
        qputenv("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
        qputenv("DISABLE_TELEMETRY", "1");
        qunsetenv("QUENMAR_CLAUDE");
        m_ready = true;
    }
    ~DemoClaude()
    {
        m_server.kill();
        m_server.waitForFinished();
    }
    bool ready() const { return m_ready; }

private:
    QProcess m_server;
    bool m_ready = false;
};

// Keeps the event loop turning instead of sleeping, so that timers, layouts and repaints go on
// during the wait. The time is a minimum: a slow event handler can make it longer.
void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool waitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Real Claude Code sessions in both groups, working (a permitted `sleep`),
// waiting (a command it must ask for) and idle (answered), and a shell;
// returns once their states showed. The stand-in sees no tools in a prompt
// given at the start and answers it with text, so the commands are typed
// again once Claude Code is idle, as a user would.
bool startDemoSessions(AppDelegate& delegate, const QString& home)
{
    if (!waitFor([&] { return delegate.attachManager() != nullptr; }, 60'000)) {
        std::fprintf(stderr, "screenshots: the sessions' services did not start\n");
        return false;
    }
    const QList<Group> groups = delegate.store().groups();
    struct Start {
        int group;
        const char* prompt;
        const char* name;
        bool typedAgain;
    };
    struct Demo {
        QString key;
        QString prompt;
        bool typedAgain;
        int typed = 0;
    };
    QList<Demo> demos;
    for (const Start& start : {Start{0, "RUN: ./build.sh", "Build nach dem Umbau", true},
                               Start{0, "RUN: rm -rf build", "Build-Ordner aufräumen", true},
                               Start{0, "Fasse die letzten Änderungen zusammen", "Release-Notizen", false},
                               Start{1, "RUN: npm publish", "Paket veröffentlichen", true},
                               Start{1, "Prüfe das Kontaktformular", "Kontaktformular", false}}) {
        const Group& group = groups.at(start.group);
        const QString prompt = QString::fromUtf8(start.prompt);
        const QString key = delegate.startSession(group, group.cwd, true, prompt);
        delegate.sessionRegistry()->rename(key, QString::fromUtf8(start.name));
        demos.append({key, prompt, start.typedAgain});
        settle(300);
    }
    delegate.sessionActions().newShell(home + "/dev/website");
    const auto status = [&](const QString& key) -> std::optional<SessionStatus> {
        for (const Session& session : delegate.sessionRegistry()->sessions()) {
            if (session.id == key && session.rawStatus)
                return session.status();
        }
        return std::nullopt;
    };
    const bool shown = waitFor([&] {
        bool done = true;
        for (Demo& demo : demos) {
            TerminalView* terminal = delegate.attachManager()->terminal(demo.key);
            const std::optional<SessionStatus> now = status(demo.key);
            if (!terminal || !now) {
                done = false;
                continue;
            }
            // What the screen shows now, not what scrolled by.
            const QStringList lines = terminal->bufferText().split(QLatin1Char('\n'));
            const QString screen = lines.mid(std::max<qsizetype>(0, lines.size() - 30)).join(QLatin1Char('\n'));
            if (screen.contains(QStringLiteral("keep manual mode"))) {
                // Declined: the demo's commands ask as in the default mode.
                done = false;
                terminal->send("\x1b[B");
                settle(500);
                terminal->send("\r");
                settle(1500);
                continue;
            }
            if (!demo.typedAgain) {
                done &= now == SessionStatus::idle && screen.contains(QStringLiteral("Erledigt."));
                continue;
            }
            if (now == SessionStatus::waiting || (now == SessionStatus::running && demo.typed > 0))
                continue;
            done = false;
            if (now == SessionStatus::idle && demo.typed < 3 && screen.contains(QStringLiteral("Erledigt."))) {
                demo.typed += 1;
                terminal->sendText(demo.prompt);
                settle(500);
                terminal->send("\r");
                settle(3000);
            }
        }
        return done;
    }, 240'000);
    if (!shown)
        std::fprintf(stderr, "screenshots: the demo sessions did not reach their states\n");
    settle(1500);
    return shown;
}

void applyTheme(AppDelegate& delegate, const QString& theme)
{
    Settings::setColorTheme(theme);
    ThemeNotifier::instance().applySettings();
    // As the settings do: the terminals take the theme's colours too.
    delegate.applyAppearance();
    delegate.windowController()->applyTheme(true);
    if (OverlayPanel* overlay = delegate.sheets().overlay())
        overlay->applyTheme();
    settle(150);
}

// grab() paints the main window and its child widgets, so a separate top-level window would not be
// in the picture. Paths of written files go to stdout, failures to stderr.
bool shoot(AppDelegate& delegate, const QDir& out, const QString& name)
{
    // After applyTheme() this adds up to at least 300 ms between the switch and the picture.
    settle(150);
    const QString path = out.filePath(name + ".png");
    if (!delegate.mainWindow()->grab().save(path)) {
        std::fprintf(stderr, "screenshots: %s could not be written\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The shell's tile scrolled back: its thin scroll bar shows while it scrolls.
bool shootScrolledShell(AppDelegate& delegate, const QDir& out)
{
    AttachManager& attach = *delegate.attachManager();
    const QStringList keys = attach.terminalKeys();
    const auto shell = std::find_if(keys.begin(), keys.end(), [](const QString& key) { return key.startsWith("shell-"); });
    if (shell == keys.end())
        return false;
    TerminalView& terminal = *attach.terminal(*shell);
    terminal.sendText(QStringLiteral("seq 1 400"));
    terminal.send("\r");
    waitFor([&] { return terminal.bufferText().contains(QStringLiteral("\n400")); }, 10'000);
    settle(300);
    QScrollBar& bar = *terminal.verticalScrollBar();
    bar.setValue(bar.maximum() / 2);
    return shoot(delegate, out, "window-scrolled-dark");
}

// The bottom band of the window, where the footer bar sits.
bool shootBottom(AppDelegate& delegate, const QDir& out, const QString& name, int height)
{
    settle(150);
    const QString path = out.filePath(name + ".png");
    QWidget* window = delegate.mainWindow();
    if (!window->grab(QRect(0, window->height() - height, window->width(), height)).save(path)) {
        std::fprintf(stderr, "screenshots: %s could not be written\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Copies the sample extension into the demo profile's extensions folder;
// it runs once it is switched on.
void installSampleExtension()
{
    const QDir source(QStringLiteral(QUENMAR_SAMPLE_EXTENSION));
    const QDir target(extensionsFolder() + QStringLiteral("/sample"));
    QDir().mkpath(target.path());
    for (const QString& file : source.entryList(QDir::Files))
        QFile::copy(source.filePath(file), target.filePath(file));
}

// The sample extension through the real manager: its panel at the right,
// then at the left, and its footer entries, in both themes.
bool shootExtensions(AppDelegate& delegate, const QDir& out)
{
    auto* live = dynamic_cast<LiveExtensionServices*>(delegate.services().extensions.get());
    MainWindowController* window = delegate.windowController();
    if (!live || !live->manager()) {
        std::fprintf(stderr, "screenshots: the extensions did not start\n");
        return false;
    }
    live->manager()->setEnabled("sample", true);
    if (!waitFor([&] { return !window->extensionPanel()->panels.isEmpty() && !window->footer()->entries.isEmpty(); }, 30'000)) {
        std::fprintf(stderr, "screenshots: the sample extension showed nothing\n");
        return false;
    }
    // The extension hears of a few sessions directly, so its panel shows
    // every status at once.
    QList<Session> sessions;
    for (const auto& [key, title, status] : {std::tuple{"q1", "Parser umbauen", "running"},
                                             std::tuple{"q2", "Tests für die Suche", "waiting"},
                                             std::tuple{"w1", "Startseite neu", "error"},
                                             std::tuple{"q3", "Release-Notizen", "idle"}}) {
        Session session;
        session.id = key;
        session.cwd = "/home/demo/quenmar";
        session.customName = title;
        session.rawStatus = status;
        sessions.append(session);
    }
    live->syncSessions(sessions);
    waitFor([&] { return window->footer()->entries.size() == 2 && window->extensionPanel()->panels.first().tree.nodes.size() > 0
                         && AppDelegate::barOf(*window)->extensionItems.value(0).text.contains("4"); }, 30'000);
    bool ok = true;
    for (const QString theme : {"instrument-dark", "instrument-light"}) {
        applyTheme(delegate, theme);
        const QString suffix = theme.section('-', 1);
        ok &= shoot(delegate, out, "extensions-panel-right-" + suffix);
        ok &= shootBottom(delegate, out, "extensions-footer-" + suffix, 60);
    }
    quenmarSettingsDefaults().setValue("extensions.sample.dock", "left");
    live->manager()->handle("sample", {SupervisorEvent::Reload{}});
    if (!waitFor([&] { return !window->leftDockPanel()->panels.isEmpty(); }, 30'000)) {
        std::fprintf(stderr, "screenshots: the sample extension did not move to the left\n");
        return false;
    }
    for (const QString theme : {"instrument-dark", "instrument-light"}) {
        applyTheme(delegate, theme);
        ok &= shoot(delegate, out, "extensions-panel-left-" + QString(theme).section('-', 1));
    }
    live->manager()->setEnabled("sample", false);
    return ok;
}

// The extensions overlay over the real manager: the sample running, one
// extension failing and one that cannot run, a pane with every kind of
// setting and its log, and catalogue hits with one installing.
bool shootExtensionsOverlay(AppDelegate& delegate, const QDir& out)
{
    auto* live = dynamic_cast<LiveExtensionServices*>(delegate.services().extensions.get());
    if (!live || !live->manager())
        return false;
    ExtensionManager& manager = *live->manager();
    const QString folder = extensionsFolder();
    writeText(folder + "/notes/quenmar.json", R"json({"name":"notes","version":"0.3","apiVersion":1,
        "description":"Notizen je Projekt in der Seitenleiste",
        "permissions":["Dateien im Projekt","Netzwerk"],
        "settings":[
          {"key":"sync","type":"bool","label":"Synchronisieren","default":true},
          {"key":"folder","type":"string","label":"Ablageordner","default":"~/notizen"},
          {"key":"limit","type":"number","label":"Höchstens (Einträge)","default":2.5},
          {"key":"sort","type":"choice","label":"Sortierung","default":"new",
           "options":[{"value":"new","label":"Neueste zuerst"},{"value":"name","label":"Nach Name"}]},
          {"key":"token","type":"secret","label":"API-Schlüssel"}]})json");
    writeText(folder + "/notes/init.lua", "for i = 1, 14 do quenmar.log('Notiz ' .. i .. ' gelesen') end\n"
                                          "quenmar.log('bereit')\n");
    writeText(folder + "/lint/quenmar.json", R"json({"name":"lint","version":"2.1","apiVersion":1,
        "description":"Prüft geänderte Dateien nach jedem Schritt","settings":[]})json");
    writeText(folder + "/lint/init.lua", "error('luacheck nicht gefunden')\n");
    writeText(folder + "/jira/quenmar.json", R"json({"name":"jira","version":"1.0","apiVersion":3,"settings":[]})json");
    writeText(folder + "/jira/init.lua", "\n");
    Settings::setAcknowledgedExtensions({"sample", "notes", "lint"});
    manager.rescan();
    manager.setEnabled("sample", true);
    manager.setEnabled("notes", true);
    manager.setEnabled("lint", true);
    waitFor([&] { return manager.state("notes").is<ExtensionState::Running>()
                         && manager.state("lint").is<ExtensionState::Failed>()
                         && manager.state("sample").is<ExtensionState::Running>(); }, 30'000);

    ExtensionsModel::Effects effects;
    const QList<RemoteExtension> hits{
        {"ostrel", "quenmar-git", "Branch, Änderungen und Pull-Requests der fokussierten Session", 128, QUrl("https://github.com/ostrel/quenmar-git")},
        {"mira-k", "notes", "Notizen je Projekt", 41, QUrl("https://github.com/mira-k/notes")},
        {"tobi", "quenmar-timer", "", 7, QUrl("https://github.com/tobi/quenmar-timer")}};
    effects.search = [hits](const QString&) { return QtFuture::makeReadyFuture(GitHubExtensions::Outcome<QList<RemoteExtension>>(hits)); };
    auto waiting = std::make_shared<QPromise<GitHubExtensions::Outcome<GitHubExtensions::Installed>>>();
    waiting->start();
    effects.install = [waiting](const RemoteExtension&, const QString&, const GitHubExtensions::Origins&) { return waiting->future(); };
    // Views sliding out still read it: it lives as long as the demo.
    ExtensionsModel& model = *new ExtensionsModel(manager, Clock::system(), effects, qApp);
    model.setQuery("notes");
    model.search();
    settle(100);
    model.install(hits[0]);
    int notes = 0;
    for (qsizetype i = 0; i < manager.found().size(); ++i) {
        if (manager.found()[i].name == "notes")
            notes = int(i);
    }
    model.select(notes);
    model.setShowLog(true);
    bool ok = true;
    for (const QString theme : {"instrument-dark", "instrument-light"}) {
        applyTheme(delegate, theme);
        const QString suffix = theme.section('-', 1);
        delegate.sheets().present(new ExtensionsView(model), OverlayPanel::Placement::centered, false);
        model.setWindow(delegate.sheets().overlay());
        settle(600);
        // The failing extension starts again after a pause: the picture
        // shows it failed, with its reason.
        if (!waitFor([&] { return manager.state("lint").is<ExtensionState::Failed>(); }, 30'000))
            std::fprintf(stderr, "screenshots: the lint extension shows no failure\n");
        ok &= shoot(delegate, out, "extensions-overlay-" + suffix);
        if (auto* scroll = delegate.sheets().overlay()->findChild<QScrollArea*>()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            settle(300);
            ok &= shoot(delegate, out, "extensions-overlay-catalogue-" + suffix);
            scroll->verticalScrollBar()->setValue(0);
        }
        // The first switch-on of the notes extension asks first.
        Settings::setAcknowledgedExtensions({"sample", "lint"});
        manager.setEnabled("notes", false);
        model.toggle(manager.found()[notes]);
        settle(400);
        ok &= shoot(delegate, out, "extensions-confirm-" + suffix);
        model.cancelConfirm();
        Settings::setAcknowledgedExtensions({"sample", "notes", "lint"});
        manager.setEnabled("notes", true);
        model.select(notes);
        delegate.sheets().dismiss();
        settle(300);
    }
    model.setWindow(nullptr);
    for (const char* name : {"notes", "lint", "jira"})
        manager.setEnabled(name, false);
    return ok;
}

// A list that filters as the user types, as the about overlay has one.
QWidget* filteredList(bool centred)
{
    auto* content = new QWidget;
    if (centred)
        OverlayWidth::apply(content, 520);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 16);
    auto* filter = new ListFilter(content);
    stack->addWidget(sheetCaption(new QLabel("Tastenkürzel und Befehle. Tippe / zum Filtern.")));
    auto* bar = new FilterBar(filter, content);
    stack->addWidget(bar);
    auto* list = new QListWidget(content);
    list->setFrameShape(QFrame::NoFrame);
    list->setFont(monoFont(false, 12 * currentUIScale()));
    list->addItems({"Neue Session", "Session umbenennen", "Seitenleiste ein/aus", "Rechte Seitenleiste ein/aus",
                    "Statistik", "Einstellungen", "Über Quenmar"});
    stack->addWidget(list);
    new FilterKeyHook(filter, content);
    new DialogFoot({"Esc schließt", "Fertig", nullptr}, content);
    filter->open();
    filter->setQuery("ein");
    // The count is set by hand and has to fit the items above: ignoring case, "ein" occurs in both
    // "Seitenleiste" entries and in "Einstellungen", which makes 3.
    bar->setHits(3);
    return content;
}

// Two accounts, the active one with a long name, and three fresh figures in
// the third day of the week, so the seven-day run shows its pace.
void loadAccounts(StatusBarView& bar)
{
    using namespace std::chrono_literals;
    bar.accounts = {{"A", "Arbeit & Co", false, "5h 12% · 7d 30%"}, {"B", "entwicklung@beispiel-firma.de", true, ""}};
    const TimePoint now = Clock::system().now();
    Usage usage;
    usage.session = 38;
    usage.weekly = 52;
    usage.fable = 12;
    usage.sessionResets = now + 2h;
    usage.weeklyResets = now + 108h;
    bar.setUsage(usage);
    bar.usageMeasured = now;
}

// Everything the status bar can show at once.
void loadBar(StatusBarView& bar)
{
    bar.counts = {.running = 3, .waiting = 2, .idle = 4, .error = 0, .detached = 1};
    bar.waitingCount = 2;
    bar.detachableCount = 4;
    bar.updateAvailable = UpdateManifest{"2.4.0", "https://example.org/quenmar/2.4.0", "", {}};
    bar.tip = "Strg+Umschalt+W springt zur nächsten wartenden Session";
    bar.versionWarning = "claude 1.0.3 ist älter als die empfohlene 2.0.0";
    bar.extensionItems = {{"git", "main ↑2", ThemeColor::ok, "status"},
                          {"todo", "3 offen", ThemeColor::warn, std::nullopt},
                          {"ci", "Build grün", ThemeColor::accent, "runs"}};
    loadAccounts(bar);
    bar.update();
}

bool save(const QPixmap& picture, const QDir& out, const QString& name)
{
    const QString path = out.filePath(name + ".png");
    if (!picture.save(path)) {
        std::fprintf(stderr, "screenshots: %s could not be written\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The picture behind tree and tiles, at full and at half opacity of the
// tiles, in the dark and the light theme.
bool shootWallpaper(AppDelegate& delegate, const QDir& out)
{
    const QString picture = QDir::homePath() + QStringLiteral("/Bilder/abend.png");
    QDir().mkpath(QDir::homePath() + QStringLiteral("/Bilder"));
    QImage wall(1600, 1000, QImage::Format_RGB32);
    QPainter painter(&wall);
    QLinearGradient sky(0, 0, 0, 1000);
    sky.setColorAt(0, QColor(0x1f, 0x3b, 0x6e));
    sky.setColorAt(1, QColor(0xe0, 0x8a, 0x4a));
    painter.fillRect(wall.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf6, 0xd3, 0x6b));
    painter.drawEllipse(QPointF(1100, 640), 140, 140);
    painter.setBrush(QColor(0x24, 0x2a, 0x3a));
    painter.drawPolygon(QPolygonF({QPointF(0, 1000), QPointF(380, 560), QPointF(700, 820), QPointF(1050, 500),
                                   QPointF(1600, 900), QPointF(1600, 1000)}));
    painter.end();
    wall.save(picture);
    Settings::setBackgroundImage(picture);
    bool ok = true;
    for (const QString theme : {"instrument-dark", "instrument-light"}) {
        applyTheme(delegate, theme);
        for (const int percent : {100, 50}) {
            Settings::setTilesOpacity(percent / 100.0);
            delegate.settingsApplied();
            settle(400);
            ok &= shoot(delegate, out, QStringLiteral("window-wallpaper-%1-%2").arg(percent).arg(theme.section('-', 1)));
        }
    }
    Settings::setTilesOpacity(1.0);
    Settings::setBackgroundImage({});
    delegate.settingsApplied();
    applyTheme(delegate, "instrument-dark");
    return ok;
}

// A waiting session without a tile brought forward: by a click on the tray
// item while the window is hidden, and by a click on its notification while
// a second window is the current one.
bool shootReveal(AppDelegate& delegate, const QDir& out)
{
    const QStringList waiting = delegate.waitingKeys();
    if (waiting.isEmpty() || !delegate.tray()) {
        std::fprintf(stderr, "screenshots: no waiting session to bring forward\n");
        return false;
    }
    WorkspaceView& first = *AppDelegate::workspaceOf(*delegate.current());
    const QStringList shown = first.selected;
    QStringList others = shown;
    others.removeAll(waiting.first());
    first.select(others, false, false);
    delegate.mainWindow()->hide();
    settle(300);
    emit delegate.tray()->item().activated(QSystemTrayIcon::Trigger);
    settle(800);
    bool ok = shoot(delegate, out, "tray-click");

    QMainWindow* firstWindow = delegate.mainWindow();
    first.select(shown, false, false);
    delegate.menuNewWindow();
    settle(600);
    WorkspaceView& second = *AppDelegate::workspaceOf(*delegate.current());
    second.select({others.value(0)}, false, true);
    settle(600);
    delegate.revealSession(waiting.last());
    settle(800);
    ok &= shoot(delegate, out, "notification-other-window");
    ok &= save(firstWindow->grab(), out, "notification-other-window-first");
    delegate.current()->window()->close();
    settle(300);
    first.select(shown, false, false);
    settle(300);
    return ok;
}

// The bar alone at a width, as a narrow window shows it; `stale` figures
// were measured eleven minutes ago.
bool shootBar(const QDir& out, const QString& name, double width, bool zoomed, bool stale = false)
{
    using namespace std::chrono_literals;
    StatusBarView bar;
    loadBar(bar);
    if (stale)
        bar.usageMeasured = Clock::system().now() - 11min;
    bar.zoomed = zoomed;
    const double scale = currentUIScale();
    bar.resize(int(width * scale + 0.5), int(StatusBarView::logicalHeight * scale + 0.5));
    settle(600);  // past the figures' first animation
    return save(bar.grab(), out, name);
}

// The bar with its account menu open under the key, in one picture.
bool shootAccountMenu(const QDir& out, const QString& name)
{
    const double width = 1000;
    StatusBarView bar;
    loadAccounts(bar);
    bar.counts = {.running = 2, .waiting = 0, .idle = 1, .error = 0, .detached = 0};
    const double scale = currentUIScale();
    bar.resize(int(width * scale + 0.5), int(StatusBarView::logicalHeight * scale + 0.5));
    settle(600);
    const QPixmap barPicture = bar.grab();
    std::unique_ptr<QMenu> menu = bar.accountMenu();
    menu->popup(QPoint(0, 0));
    settle(200);
    const QPixmap menuPicture = menu->grab();
    menu->close();
    QPixmap picture(barPicture.width(), barPicture.height() + menuPicture.height() + 10);
    picture.fill(ColorTheme::current().bg);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, barPicture);
    painter.drawPixmap(QPointF(bar.accountRect.left() * scale, bar.accountRect.bottom() * scale), menuPicture);
    painter.end();
    return save(picture, out, name);
}

bool shootBars(const QDir& out)
{
    bool ok = true;
    for (const auto& [theme, scale] : {std::pair{"instrument-dark", 1.0}, std::pair{"instrument-light", 1.0},
                                       std::pair{"instrument-dark", 1.5}}) {
        Settings::setColorTheme(theme);
        Settings::setUIScale(scale);
        ThemeNotifier::instance().applySettings();
        const QString look = QString(theme).mid(11) + (scale == 1.0 ? "" : "-15");
        for (const int width : {1400, 800, 560, 380})
            ok &= shootBar(out, QStringLiteral("bar-%1-%2").arg(look).arg(width), width, width == 800);
        ok &= shootBar(out, QStringLiteral("bar-%1-stale-1400").arg(look), 1400, false, true);
        if (scale == 1.0)
            ok &= shootAccountMenu(out, QStringLiteral("bar-%1-menu").arg(look));
    }
    Settings::setUIScale(1.0);
    ThemeNotifier::instance().applySettings();
    return ok;
}

// One row of the tree's demo: which group, what it shows, and whether a
// terminal runs for it.
struct TreeDemoRow {
    int group;
    const char* key;
    const char* title;
    const char* status;
    int minutesAgo;
    bool attached;
};

constexpr TreeDemoRow treeDemo[] = {
    {0, "c-run", "Baum neu zeichnen", "running", 5, true},
    {0, "c-wait", "Login-Rennen beheben", "waiting", 42, true},
    {0, "c-idle", "Release-Notizen für die nächste Version schreiben, mit allen Details", nullptr, 180, true},
    {0, "c-error", "Einstellungen migrieren", "error", 1560, true},
    {0, "c-old", "altes Experiment", nullptr, 5760, false},
    {0, "shell-build", "make -j8", nullptr, 12, true},
    {0, "pi-ideas", "Ideen skizzieren", nullptr, 90, false},
    {1, "tmux-deploy", "deploy", "running", 7, false},
    {2, "w-0", "Startseite", nullptr, 3, true},
    {2, "w-1", "Kontaktformular", "waiting", 8, true},
    {2, "w-2", "Impressum", nullptr, 20, true},
};

// The session tree in both looks, light and dark, grouped with its messages
// and flat, each in a column as wide as the window gives it. Terminals run a
// stand-in that only sleeps, so the dots show attached sessions.
bool shootTree(const QDir& out, const QString& home)
{
    const QString program = home + "/demo-claude";
    QFile script(program);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\nexec sleep 600\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    AttachManager attach(ClaudeCLI(program, {{"PATH", "/usr/bin:/bin"}, {"SHELL", "/bin/sh"}, {"HOME", home}}));

    QList<Group> groups{{"g-app", "quenmar", "#f38ba8", home + "/projects/quenmar", {}, true, std::nullopt},
                        {"g-box", "build-box", "#a6e3a1", "/srv", {}, false, QString("build-box")},
                        {"g-web", "Webseite mit langem Projektnamen", "#89b4fa", home + "/kunden/web", {}, false,
                         std::nullopt}};
    QList<Session> sessions;
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    for (const TreeDemoRow& row : treeDemo) {
        Session session;
        session.id = row.key;
        session.cwd = home;
        session.startedAt = now - row.minutesAgo * 60'000.0;
        session.customName = QString(row.title);
        if (row.status)
            session.rawStatus = QString(row.status);
        session.hasRunningShell = session.id.startsWith("shell-");
        if (row.group == 1)
            session.host = "build-box";
        groups[row.group].sessionIds.append(session.id);
        sessions.append(session);
        if (row.attached)
            attach.startAgentSession(session);
    }

    QScrollArea column;
    column.setFrameShape(QFrame::NoFrame);
    column.resize(300, 640);
    auto* tree = new SidebarView;
    column.setWidget(tree);
    tree->attach = &attach;
    tree->collapsed = {"g-web"};
    tree->selected = {"c-idle"};
    tree->unread = {"c-wait"};
    tree->messages = {{"c-wait", "Soll ich die Migration jetzt ausführen? Sie ändert 14 Dateien und löscht danach "
                                 "die alte Tabelle."},
                      {"c-run", "Lese src/sidebar/SidebarView.cpp …"}};
    column.show();
    column.activateWindow();
    tree->setFocus();
    tree->setFocused(QString("c-run"));

    bool ok = true;
    for (const auto style : {SidebarRenderer::Style::classic, SidebarRenderer::Style::compact}) {
        tree->renderer = SidebarRenderer::forStyle(style);
        for (const QString theme : {"instrument-light", "instrument-dark"}) {
            ThemeNotifier::instance().apply(theme, 1.0);
            const QString look = style == SidebarRenderer::Style::classic ? "classic" : "compact";
            struct Shot {
                const char* name;
                bool grouped;
                bool messages;
                int hovered;
            };
            for (const Shot& shot : {Shot{"grouped", true, false, 4}, Shot{"messages", true, true, 0},
                                     Shot{"flat", false, false, 2}}) {
                tree->grouped = shot.grouped;
                tree->showMessages = shot.messages;
                tree->sidebarUpdate(groups, sessions);
                tree->hovered = shot.hovered;
                tree->hoveredButton = 1;
                tree->update();
                settle(150);
                const QString path = out.filePath(QString("tree-%1-%2-%3.png").arg(look, theme, shot.name));
                ok &= column.grab().save(path);
                std::printf("%s\n", qPrintable(path));
            }
        }
    }
    // A drag's markers and a group's strip with Ctrl held, in the classic look.
    tree->renderer = SidebarRenderer::forStyle(SidebarRenderer::Style::classic);
    tree->grouped = true;
    tree->showMessages = false;
    tree->sidebarUpdate(groups, sessions);
    for (const QString theme : {"instrument-light", "instrument-dark"}) {
        ThemeNotifier::instance().apply(theme, 1.0);
        struct Drag {
            const char* name;
            int from;
            int onto;
        };
        tree->hovered.reset();
        for (const Drag& drag : {Drag{"onto-group", 2, 8}, Drag{"line-below", 1, 4}, Drag{"line-above", 6, 2}}) {
            tree->dragging = true;
            tree->pressed = SidebarView::Press{{}, tree->rows()[drag.from], Qt::NoModifier};
            tree->dropTarget = tree->rows()[drag.onto];
            tree->update();
            settle(150);
            const QString path = out.filePath(QString("tree-drag-%1-%2.png").arg(drag.name, theme));
            ok &= column.grab().save(path);
            std::printf("%s\n", qPrintable(path));
        }
        tree->dragging = false;
        tree->pressed.reset();
        tree->dropTarget.reset();
        tree->hovered = 0;
        tree->hoveredButton = 1;
        tree->setCmdDown(true);
        tree->update();
        settle(150);
        const QString path = out.filePath(QString("tree-ctrl-strip-%1.png").arg(theme));
        ok &= column.grab().save(path);
        std::printf("%s\n", qPrintable(path));
        tree->setCmdDown(false);
    }
    for (const QString& key : attach.terminalKeys())
        ::kill(-attach.terminal(key)->processId(), SIGKILL);
    column.takeWidget()->deleteLater();
    return ok;
}

// ---- The new-session sheet and the agent choice

// Folders for the sheet: repositories (found by a scan still running when
// the sheet opens), a group and recent uses.
bool shootNewSession(AppDelegate& delegate, const QDir& out, const QString& home)
{
    const QString code = home + "/code";
    for (const char* name : {"quenmar", "website", "projects", "myproj", "pr-old-j", "shop-app", "dotfiles"})
        QDir().mkpath(code + '/' + name + "/.git");
    QDir().mkpath(home + "/Desktop");
    const QString data = home + "/newsession-shots";
    bool ok = true;
    for (const QString theme : {"instrument-dark", "instrument-light"}) {
        applyTheme(delegate, theme);
        const QString suffix = theme.section('-', 1);
        QDir(data).removeRecursively();
        FolderIndex index(data);
        index.recordUse(code + "/quenmar");
        index.recordUse(code + "/quenmar");
        index.recordUse(code + "/website");
        // Walks far enough that the first shot still sees it scanning.
        index.startScan({code, "/usr"});
        const QList<Group> groups{{"q", "Quenmar", "#a6e3a1", code + "/quenmar", {"a", "b"}, false, {}}};
        const auto open = [&] {
            auto* model = new NewSessionModel(groups, {{"q", 2}}, {}, code + "/", home, index);
            model->onStart = [](const QString&, const std::optional<Group>&) {};
            model->beep = [] {};
            model->search();
            return NewSessionView::present(delegate.sheets(), model, [] {});
        };
        NewSessionView* view = open();
        ok &= shoot(delegate, out, "newsession-empty-" + suffix);
        while (index.scanning())
            settle(50);
        view->model().search();
        view->field()->setText("proj");
        ok &= shoot(delegate, out, "newsession-proj-" + suffix);
        view->field()->setText("~/co");
        ok &= shoot(delegate, out, "newsession-path-" + suffix);
        view->field()->setText("~/code/newapp");
        view->model().submit();
        ok &= shoot(delegate, out, "newsession-armed-" + suffix);
        view->field()->setText("~/code/../elsewhere");
        view->model().submit();
        ok &= shoot(delegate, out, "newsession-notfound-" + suffix);
        view->field()->setText(QString());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(code + "/website")});
        QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        ok &= shoot(delegate, out, "newsession-dropping-" + suffix);
        delegate.sheets().dismiss();

        auto* pick = new AgentPickModel(code + "/quenmar",
                                        {{AgentKind::pi, "qwen3-4b-instruct"}, {AgentKind::claude, Settings::claudeSummary()}});
        AgentPickView::present(delegate.sheets(), pick);
        ok &= shoot(delegate, out, "agent-choice-" + suffix);
        delegate.sheets().dismiss();
        settle(150);
    }
    return ok;
}

// ---- The quick start

// The quick start over the same folders: a recognised name, the model being
// asked, the pick list with the prompt cleaned by the model, and the line of
// a folder that vanished.
bool shootQuickStart(AppDelegate& delegate, const QDir& out, const QString& home)
{
    const QString code = home + "/code";
    const QString data = home + "/quickstart-shots";
    bool ok = true;
    for (const QString theme : {"instrument-dark", "instrument-light"}) {
        applyTheme(delegate, theme);
        const QString suffix = theme.section('-', 1);
        QDir(data).removeRecursively();
        FolderIndex index(data);
        for (const char* used : {"quenmar", "quenmar", "quenmar", "website", "shop-app"})
            index.recordUse(code + '/' + used);
        index.startScan({code});
        while (index.scanning())
            settle(50);
        const QList<Group> groups{{"q", "Quenmar", "#a6e3a1", code + "/quenmar", {}, false, {}},
                                  {"w", "Webseite", "#89b4fa", code + "/website", {}, false, {}},
                                  {"o", "Altprojekt", "#f9e2af", code + "/altprojekt", {}, false, {}}};
        Session session;
        session.id = "s1";
        session.cwd = code + "/quenmar";
        session.customName = "Parser reparieren";
        session.startedAt = (FolderIndex::currentTime() - 86400 * 2) * 1000;
        const QList<QuickStartCandidate> candidates = QuickStartModel::buildCandidates(
            groups, {session, session}, {}, index, [](const QString& path) { return QFileInfo(path).isDir(); });
        const QString idea = "In Quenmar möchte ich einen Dark Mode";
        auto pending = std::make_shared<QPromise<QString>>();
        const auto open = [&](QuickStartModel::Ask ask) {
            auto* model = new QuickStartModel(candidates, QString("qwen3-4b-instruct"), std::move(ask));
            model->beep = [] {};
            return QuickStartView::present(delegate.sheets(), model);
        };
        QuickStartView* view = open([pending](const QString&, const QString&) {
            pending->start();
            return pending->future();
        });
        view->ideaField()->setText(idea);
        ok &= shoot(delegate, out, "quickstart-idea-" + suffix);
        view->model().submit();
        ok &= shoot(delegate, out, "quickstart-thinking-" + suffix);
        delegate.sheets().dismiss();

        view = open([](const QString&, const QString&) {
            return QtFuture::makeReadyFuture(
                QString(R"({"index": 0, "sure": true, "prompt": "möchte ich einen Dark Mode"})"));
        });
        view->ideaField()->setText(idea);
        view->model().submit();
        settle(50);
        ok &= shoot(delegate, out, "quickstart-pick-" + suffix);
        view->filterField()->setText("alt");
        view->model().startSelected();
        ok &= shoot(delegate, out, "quickstart-error-" + suffix);
        delegate.sheets().dismiss();
        settle(150);
    }
    return ok;
}

// ---- The statistics overlay

// A year of limits for two accounts, the second with a two-day gap, and a
// year of prompts in nine projects.
StatsModel::Sources demoStatsSources()
{
    const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    QList<UsageSample> samples;
    for (double t = now - 365 * 86'400.0; t <= now - 600; t += 1'200) {
        const double hours = t / 3'600;
        const auto session = static_cast<qint64>(std::fmod(hours, 5.0) * 14 + 10 * std::sin(hours / 7));
        const auto weekly = static_cast<qint64>(std::fmod(hours / 24, 7.0) * 11 + 4);
        samples.append({t, "work", std::clamp<qint64>(session, 0, 100), std::clamp<qint64>(weekly, 0, 100),
                        std::clamp<qint64>(weekly / 2, 0, 100)});
        const bool gap = t > now - 4 * 86'400.0 && t < now - 2 * 86'400.0;
        if (!gap && std::fmod(t, 3'600) < 1'200)
            samples.append({t, "home", std::clamp<qint64>(session / 2 + 5, 0, 100),
                            std::clamp<qint64>(weekly * 2 / 3 + 8, 0, 100), std::nullopt});
    }
    const QList<LimitSource> limits{
        {"work", "arbeit@firma.de", "5 Std. 42 % · 7 Tage 61 %", {LimitKind::session, LimitKind::weekly, LimitKind::fable}, std::nullopt},
        {"home", "privat@mail.de", "5 Std. 12 % · 7 Tage 33 %", {LimitKind::session, LimitKind::weekly}, std::nullopt},
    };
    const QStringList projects{"quenmar", "website", "notes", "api-server", "mobile-app", "infra", "docs", "blog", "scripts"};
    QList<HistorySession> sessions;
    for (qsizetype p = 0; p < projects.size(); ++p) {
        HistorySession session;
        session.cwd = "/home/demo/" + projects[p];
        const double every = 3'600.0 * (2 + 3 * p);
        for (double t = now - 365 * 86'400.0 + p * 977; t < now; t += every) {
            const int hour = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t)).time().hour();
            if (hour >= 8 && hour <= 22)
                session.promptTimes.append(t);
        }
        sessions.append(session);
    }
    StatsModel::Sources sources;
    sources.limits = [limits] { return limits; };
    sources.samples = [samples] { return QtFuture::makeReadyFuture(QList<UsageSample>(samples)); };
    sources.sessions = [sessions] { return QtFuture::makeReadyFuture(QList<HistorySession>(sessions)); };
    return sources;
}

void applyLook(AppDelegate& delegate, const QString& theme, double scale)
{
    ThemeNotifier::instance().apply(theme, scale);
    delegate.windowController()->applyTheme(true);
    if (OverlayPanel* overlay = delegate.sheets().overlay())
        overlay->applyTheme();
    settle(200);
}

bool shootStats(AppDelegate& delegate, const QDir& out)
{
    bool ok = true;
    StatsModel fresh(StatsModel::emptySources());
    delegate.sheets().present(new StatsView(fresh), OverlayPanel::Placement::fullWindow);
    settle(500);
    ok &= shoot(delegate, out, "stats-fresh");
    delegate.sheets().dismiss();

    StatsModel model(demoStatsSources());
    auto* view = new StatsView(model);
    delegate.sheets().present(view, OverlayPanel::Placement::fullWindow);
    model.start(delegate.sheets().overlay());
    QElapsedTimer waited;
    waited.start();
    while ((model.readingPrompts() || !model.snapshot() || model.snapshot()->bars.isEmpty()) && waited.elapsed() < 20'000)
        settle(50);
    for (const double scale : {1.0, 1.5}) {
        for (const QString theme : {"instrument-light", "instrument-dark"}) {
            applyLook(delegate, theme, scale);
            const QString suffix = theme.section('-', 1) + (scale > 1 ? "-1.5" : "");
            for (const StatsRange range : {StatsRange::week, StatsRange::year}) {
                model.setRange(range);
                settle(400);
                ok &= shoot(delegate, out, QString("stats-%1-%2").arg(range == StatsRange::week ? "week" : "year", suffix));
            }
        }
    }
    applyLook(delegate, "instrument-dark", 1.0);
    model.setRange(StatsRange::week);
    settle(400);
    if (!view->limits()->cards().isEmpty()) {
        LimitChart* limitChart = view->limits()->cards().first()->chart();
        limitChart->setHover(limitChart->dateAt(limitChart->plotRect().left() + limitChart->plotRect().width() * 0.6));
    }
    PromptChart* promptChart = view->prompts()->chart();
    if (model.snapshot() && !model.snapshot()->bars.isEmpty())
        promptChart->setHover(model.snapshot()->bars[model.snapshot()->bars.size() * 2 / 3].start + 60);
    ok &= shoot(delegate, out, "stats-hover");
    model.toggleFilter("website");
    model.toggleFilter("blog");
    model.setCursor(QString("blog"));
    settle(400);
    ok &= shoot(delegate, out, "stats-filtered");
    model.setFilter({});
    QWidget* window = delegate.mainWindow();
    const QSize size = window->size();
    // The window's narrowest: at 1.5 the list goes below the chart and the
    // cards share one column.
    window->resize(760, 900);
    settle(600);
    ok &= shoot(delegate, out, "stats-narrow");
    applyLook(delegate, "instrument-dark", 1.5);
    settle(400);
    ok &= shoot(delegate, out, "stats-narrow-1.5");
    applyLook(delegate, "instrument-dark", 1.0);
    window->resize(size);
    settle(300);
    model.stop();
    delegate.sheets().dismiss();
    settle(500);
    return ok;
}

}  // namespace

// ---- the command palette: each mode over the real window, dark and light.

PaletteSource demoPaletteSource(const QString& home)
{
    PaletteSource source;
    const Group app{"p1", "quenmar", "#a6e3a1", home + "/dev/quenmar", {"q1", "q2", "q3"}, false, {}};
    const Group web{"p2", "website", "#89b4fa", home + "/dev/website", {"w1"}, false, {}};
    source.groups = {app, web};
    const auto entry = [&](const QString& id, const QString& title, const QString& cwd, const char* status,
                           const Group& group, QStringList lines) {
        Session session;
        session.id = id;
        session.cwd = cwd;
        session.customName = title;
        session.rawStatus = QString(status);
        return PaletteSource::SessionEntry{session, group, lines};
    };
    source.sessions = {
        entry("q1", "Parser umbauen", home + "/dev/quenmar", "working", app, {"✻ Lese src/history/Parser.cpp …"}),
        entry("q2", "Tests für die Suche", home + "/dev/quenmar", "waiting", app, {"Darf ich ctest ausführen? (j/n)"}),
        entry("q3", "Release-Notizen", home + "/dev/quenmar/docs", "idle", app, {}),
        entry("w1", "Startseite neu", home + "/dev/website", "error", web, {"npm ERR! missing script: build"}),
    };
    source.commands = {{"Layout: Raster", [] {}}, {"Neue Session", [] {}}, {"Schnellstart: Idee rein, Session raus", [] {}},
                       {"Alle Claude-Sessions durchsuchen, auch beendete", [] {}}, {"Remote verbinden (ssh → tmux)", [] {}},
                       {"Statistik", [] {}}, {"Zoom ein/aus (fokussierte)", [] {}}};
    source.buffers = [source] {
        QList<PaletteSource::SessionEntry> buffers = source.sessions;
        buffers[0].lines = {"$ ctest -R history", "1/3 Test #1: HistoryIndex ... Passed", "ERROR: parser lost a line",
                            "2/3 Test #2: SessionHistory ... Passed"};
        buffers[3].lines = {"npm ERR! missing script: build", "npm ERR! A complete log of this run can be found in:"};
        return buffers;
    };
    QList<HistorySession> past;
    const double now = QDateTime::currentSecsSinceEpoch();
    const auto add = [&](const QString& id, const QString& title, const QString& cwd, double age,
                         const QString& prompt) {
        HistorySession session;
        session.sessionId = id;
        session.cwd = cwd;
        session.customTitle = title;
        session.prompts = {prompt};
        session.lastActive = now - age;
        past.append(session);
    };
    add("h1", "Parser umbauen", home + "/dev/quenmar", 3 * 3600,
        "Der Parser verliert bei Zeilen über 16 MB das Ende, bitte in Blöcken lesen");
    add("h2", "Sidebar-Farben prüfen", home + "/dev/quenmar", 26 * 3600,
        "Prüfe die Farben der Sidebar im hellen Thema, der Parser-Status ist kaum lesbar");
    add("h3", "Kontaktformular reparieren", home + "/dev/website", 5 * 86400,
        "Das Kontaktformular schickt nichts ab, der JSON-Parser im Backend wirft");
    add("h4", "Notizen sortieren", home + "/notes", 20 * 86400, "Sortiere die Notizen nach Datum");
    const HistoryIndex index = HistoryIndex::build(past);
    source.history = [index] { return std::optional(index); };
    source.liveBySessionId.insert("h1", source.sessions[0].session);
    source.hosts = [](PaletteSource::HostsAnswer done) { done({"build-box", "pi"}); };
    source.remoteSessions = [](const QString&, PaletteSource::RemoteAnswer) {};
    return source;
}

bool shootPalette(AppDelegate& delegate, const QDir& out, const QString& home)
{
    bool ok = true;
    for (const QString theme : {"instrument-dark", "instrument-light"}) {
        // Through the delegate, so the palette is made anew in this theme.
        Settings::setColorTheme(theme);
        delegate.applyAppearance();
        const QString suffix = theme.section('-', 1);
        const std::pair<const char*, const char*> shots[] = {
            {"", "sessions"}, {">", "commands"}, {"/error", "terminals"}, {"#", "history"},
            {"#parser", "history-search"},
            {"@build-box:", "remote-loading"}, {"xyzzy", "no-match"}};
        for (const auto& [text, name] : shots) {
            PaletteWindow& palette = delegate.palette();
            palette.dismiss(false);
            palette.source = demoPaletteSource(home);
            palette.present(delegate.windowController()->content(), QString::fromUtf8(text));
            ok &= shoot(delegate, out, QStringLiteral("palette-%1-%2").arg(name, suffix));
        }
        delegate.palette().dismiss(true);
        // Choosing a conversation another claude still holds.
        HistorySession held;
        held.sessionId = "h1";
        held.customTitle = "Parser umbauen";
        const ResumeObstacle elsewhere{ResumeObstacle::Kind::runningElsewhere, 48213};
        delegate.sheets().showError(*HistoryResume::obstacleRefusal(held, elsewhere), HistoryResume::refusalTitle());
        ok &= shoot(delegate, out, QStringLiteral("resume-refused-%1").arg(suffix));
        delegate.sheets().dismiss();
    }
    return ok;
}

// ---- end of the command palette

// ---- the settings overlay: wide (two columns) and narrow (one), light and
// dark, at scale 1 and 1.5, a search for "sound" with its hits, and the
// appearance and background pages alone.
// The shortcut pages alone, one action recording and one unbound, so that
// its "Standard" shows.
bool shootShortcutPages(AppDelegate& delegate, SettingsView& view, const QDir& out, const QString& name)
{
    auto bindings = Hotkey::currentBindings();
    const auto saved = bindings;
    bindings[HotkeyAction::zoom] = Hotkey{};
    Hotkey::saveBindings(bindings);
    view.model().afterChange();
    view.filter().open();
    view.filter().setQuery(QStringLiteral("tastenkürzel"));
    view.model().startRecording(HotkeyAction::focusRight);
    settle(300);
    const bool ok = shoot(delegate, out, name);
    view.model().stopRecording();
    Hotkey::saveBindings(saved);
    view.filter().setOpen(false);
    return ok;
}

// The appearance page and the background page alone, the latter with a
// picture in the home folder, shown with "~".
bool shootAppearancePages(AppDelegate& delegate, SettingsView& view, const QDir& out, const QString& name)
{
    view.filter().open();
    view.filter().setQuery(QStringLiteral("darstellung"));
    settle(300);
    bool ok = shoot(delegate, out, name + "-appearance");
    const QString picture = QDir::homePath() + QStringLiteral("/Bilder/wand.png");
    QDir().mkpath(QDir::homePath() + QStringLiteral("/Bilder"));
    QImage wall(64, 64, QImage::Format_RGB32);
    wall.fill(QColor(0x3a, 0x5f, 0x7d));
    wall.save(picture);
    Settings::setBackgroundImage(picture);
    view.model().afterChange();
    view.filter().setQuery(QStringLiteral("anpassen"));
    settle(300);
    ok &= shoot(delegate, out, name + "-customize");
    Settings::setBackgroundImage({});
    view.model().afterChange();
    view.filter().setOpen(false);
    settle(100);
    return ok;
}

bool shootSettings(AppDelegate& delegate, const QDir& out)
{
    bool ok = true;
    QMainWindow* window = delegate.mainWindow();
    for (const int width : {1600, 1000}) {
        window->resize(width, 1000);
        for (const double scale : {1.0, 1.5}) {
            Settings::setUIScale(scale);
            for (const QString theme : {"instrument-light", "instrument-dark"}) {
                applyTheme(delegate, theme);
                delegate.menuCommands().menuSettings();
                settle(500);
                const QString name = QStringLiteral("settings-%1-%2-%3")
                                         .arg(width)
                                         .arg(theme.section('-', 1))
                                         .arg(scale == 1.0 ? QStringLiteral("1x") : QStringLiteral("15x"));
                ok &= shoot(delegate, out, name);
                auto* view = delegate.sheets().overlay()->findChild<SettingsView*>();
                if (scale == 1.0) {
                    view->filter().open();
                    view->filter().setQuery(QStringLiteral("sound"));
                    ok &= shoot(delegate, out, name + "-sound");
                }
                ok &= shootShortcutPages(delegate, *view, out, name + "-keys");
                ok &= shootAppearancePages(delegate, *view, out, name);
                delegate.sheets().dismiss();
                settle(300);
            }
        }
    }
    Settings::setUIScale(1.0);
    window->resize(1400, 900);
    applyTheme(delegate, "instrument-dark");
    return ok;
}

// ---- the local-model sections of the settings overlay: Ollama ready with
// models, a download, an armed delete and library hits; llama.cpp failing
// with its hint; the features with the recommended model. Light and dark, at
// scale 1 and 1.5.
bool shootLocalModels(AppDelegate& delegate, const QDir& out)
{
    bool ok = true;
    setLocalLlamaEnabled(true);
    LocalFeature(LocalFeature::quickStart).setModelID(QStringLiteral("ollama|qwen3:0.6b"));
    LocalFeature(LocalFeature::quickStart).setEnabled(true);
    delegate.mainWindow()->resize(1600, 1000);
    for (const double scale : {1.0, 1.5}) {
        Settings::setUIScale(scale);
        for (const QString theme : {"instrument-light", "instrument-dark"}) {
            applyTheme(delegate, theme);
            delegate.menuCommands().menuSettings();
            settle(300);
            auto* view = delegate.sheets().overlay()->findChild<SettingsView*>();
            view->filter().open();
            view->filter().setQuery(QStringLiteral("modelle"));
            for (SettingsBlock* block : view->blocks()) {
                if (auto* ollama = qobject_cast<OllamaSettings*>(block)) {
                    ollama->searchField()->setText(QStringLiteral("qwen"));
                    for (QWidget* row : ollama->shownRows()) {
                        if (row->objectName() == QStringLiteral("ollama|gemma3:4b"))
                            for (QAbstractButton* button : row->findChildren<QAbstractButton*>())
                                button->click();
                    }
                }
            }
            settle(500);
            const QString name = QStringLiteral("settings-local-models-%1-%2")
                                     .arg(theme.section('-', 1), scale == 1.0 ? QStringLiteral("1x") : QStringLiteral("15x"));
            ok &= shoot(delegate, out, name);
            // In one column the features stand below the fold.
            if (auto* scroll = delegate.sheets().overlay()->findChild<QScrollArea*>();
                scroll && scroll->verticalScrollBar()->maximum() > 0) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                ok &= shoot(delegate, out, name + "-end");
            }
            delegate.sheets().dismiss();
            settle(300);
        }
    }
    Settings::setUIScale(1.0);
    delegate.mainWindow()->resize(1400, 900);
    applyTheme(delegate, "instrument-dark");
    return ok;
}

// The accounts page alone, with two stored logins and the second active. The
// demo has no login of Claude Code to look up, so the add row shows without
// an address.
bool shootAccountsPage(AppDelegate& delegate, const QDir& out)
{
    AccountService demo;
    demo.accounts = {Account{"A", "Arbeit & Co", "arbeit@beispiel-firma.de", "max", std::nullopt, std::nullopt},
                     Account{"B", "", "entwicklung@beispiel-firma.de", "pro", std::nullopt, "max_20x"}};
    demo.activeId = "B";
    bool ok = true;
    delegate.mainWindow()->resize(1400, 900);
    for (const double scale : {1.0, 1.5}) {
        Settings::setUIScale(scale);
        for (const QString theme : {"instrument-light", "instrument-dark"}) {
            applyTheme(delegate, theme);
            delegate.menuCommands().menuSettings();
            auto* view = delegate.sheets().overlay()->findChild<SettingsView*>();
            view->model().attachAccounts(&demo);
            view->filter().open();
            view->filter().setQuery(QStringLiteral("konten"));
            settle(500);
            ok &= shoot(delegate, out,
                        QStringLiteral("settings-accounts-%1-%2")
                            .arg(theme.section('-', 1), scale == 1.0 ? QStringLiteral("1x") : QStringLiteral("15x")));
            delegate.sheets().dismiss();
            settle(300);
        }
    }
    Settings::setUIScale(1.0);
    applyTheme(delegate, "instrument-dark");
    return ok;
}

// The demo's home: the empty folder QUENMAR_DEMO_HOME names (tools/screenshots
// gives it one that reads as a user's home, /home/anna), else a temporary one.
class DemoHome {
public:
    DemoHome()
    {
        const QString given = qEnvironmentVariable("QUENMAR_DEMO_HOME");
        const QDir folder(given);
        if (!given.isEmpty() && folder.exists() && folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            m_path = given;
            return;
        }
        m_temporary.emplace();
        if (m_temporary->isValid())
            m_path = m_temporary->path();
    }
    bool isValid() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }

private:
    std::optional<QTemporaryDir> m_temporary;
    QString m_path;
};

int main(int argc, char** argv)
{
    const DemoHome home;
    if (!home.isValid()) {
        std::fprintf(stderr, "screenshots: no folder for the demo's home\n");
        return 1;
    }
    useHome(home.path());
    // The pictures show the German interface: dates, day names and numbers
    // come out German too, whatever the machine's locale. Only this process
    // takes the German locale: the demo's shells and Claude Code keep the
    // machine's, which may not carry de_DE (bash would warn in its tile).
    QHash<QByteArray, std::optional<QByteArray>> machine;
    for (const char* name : {"LC_ALL", "LANG", "LANGUAGE"})
        machine.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    for (const char* name : {"LC_ALL", "LANG"})
        qputenv(name, "de_DE.UTF-8");
    qputenv("LANGUAGE", "de");
    QApplication application(argc, argv);
    // Qt reads the system locale once, on first use.
    (void)QLocale::system();
    for (auto it = machine.cbegin(); it != machine.cend(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
    AppDelegate::configureApplication();
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screenshots"));
    QDir().mkpath(out.path());

    seedDemoProfile(home.path());
    // The demo reaches no host but 127.0.0.1.
    Settings::setCheckForUpdates(false);
    Settings::setLanguage(Settings::Language::de);
    DemoClaude claude(home.path());
    installSampleExtension();
    AppDelegate::Services services;
    LiveExtensionServices::Options extensions;
    extensions.executable = QCoreApplication::applicationDirPath() + QStringLiteral("/quenmar");
    services.extensions = std::make_unique<LiveExtensionServices>(extensions);
    services.localModels = std::make_unique<test::DemoLocalModelServices>();
    AppDelegate delegate(std::move(services), nullptr);
    delegate.applicationDidFinishLaunching();
    MainWindowController* window = delegate.windowController();
    if (!window) {
        std::fprintf(stderr, "screenshots: the main window did not open\n");
        return 1;
    }
    window->window()->resize(1400, 900);
    settle(300);

    // The demo runs without the account services: the key and the figures
    // are given to the bar as the services would.
    if (auto* bar = qobject_cast<StatusBarView*>(window->bar()))
        loadAccounts(*bar);
    bool ok = claude.ready() && startDemoSessions(delegate, home.path());
    applyTheme(delegate, "instrument-dark");
    ok &= shoot(delegate, out, "window-dark");
    applyTheme(delegate, "instrument-light");
    ok &= shoot(delegate, out, "window-light");
    applyTheme(delegate, "instrument-dark");
    for (const char* mode : {"spiral", "stack"}) {
        delegate.menuCommands().menuLayout(QString::fromLatin1(mode));
        settle(600);
        ok &= shoot(delegate, out, QStringLiteral("window-%1-dark").arg(QLatin1StringView(mode)));
    }
    delegate.menuCommands().menuLayout(QStringLiteral("grid"));
    ok &= shootScrolledShell(delegate, out);
    ok &= shootWallpaper(delegate, out);
    ok &= shootReveal(delegate, out);

    window->setRightDockPanels({{"git", {"Git", {}}}, {"todo", {"Aufgaben", {}}}});
    window->setLeftDockPanels({{"notes", {"Notizen", {}}}});
    window->setFooterEntries({{"git", {"main ↑2"}}, {"todo", {"3 offen"}}});
    applyTheme(delegate, "instrument-dark");
    ok &= shoot(delegate, out, "window-docks");
    window->setRightDockPanels({});
    window->setLeftDockPanels({});
    window->setFooterEntries({});

    if (auto* bar = qobject_cast<StatusBarView*>(window->bar())) {
        loadBar(*bar);
        ok &= shoot(delegate, out, "window-bar-dark");
        applyTheme(delegate, "instrument-light");
        ok &= shoot(delegate, out, "window-bar-light");
        applyTheme(delegate, "instrument-dark");
    } else {
        std::fprintf(stderr, "screenshots: the main window has no status bar\n");
        ok = false;
    }
    ok &= shootBars(out);
    applyTheme(delegate, "instrument-dark");

    delegate.sheets().confirm("Session „api“ entfernen?",
                              "Die Session endet, ihre Kachel verschwindet aus dem Arbeitsbereich.", "Entfernen", true,
                              false, Settings::Ask::closeSession, [] {});
    ok &= shoot(delegate, out, "confirm-dark");
    applyTheme(delegate, "instrument-light");
    ok &= shoot(delegate, out, "confirm-light");
    delegate.sheets().dismiss();

    for (const QString theme : {"instrument-dark", "instrument-light"}) {
        applyTheme(delegate, theme);
        const QString suffix = theme.section('-', 1);
        QDir().mkpath(home.path() + "/dev/quenmar");
        const Group demo{"demo", "quenmar", "#a6e3a1", home.path() + "/dev/quenmar", {}, false, {}};
        EditGroupView::present(delegate.sheets(), demo, {}, true, {});
        ok &= shoot(delegate, out, "group-sheet-new-" + suffix);
        auto* lost = EditGroupView::present(delegate.sheets(), {"e", "website", "#89b4fa", home.path() + "/dev/website", {}, false, {}},
                                            {}, false, {});
        lost->model().setFolder("~/nirgends");
        ok &= shoot(delegate, out, "group-sheet-error-" + suffix);
        EditGroupView::present(delegate.sheets(), {"r", "build-box", "#f9e2af", "/", {}, false, QString("build-box")}, {},
                               false, {});
        ok &= shoot(delegate, out, "group-sheet-remote-" + suffix);
        Session session;
        session.id = "abcd1234";
        session.cwd = home.path() + "/dev/quenmar";
        session.name = "Fehler im Parser suchen";
        RenameSessionView::present(delegate.sheets(), session, {});
        ok &= shoot(delegate, out, "rename-sheet-" + suffix);
        delegate.sheets().dismiss();
    }

    applyTheme(delegate, "instrument-dark");
    delegate.sheets().present(filteredList(true), OverlayPanel::Placement::centered);
    ok &= shoot(delegate, out, "overlay-centred");
    delegate.sheets().present(filteredList(false), OverlayPanel::Placement::fullWindow);
    settle(500);
    ok &= shoot(delegate, out, "overlay-full-window");
    delegate.sheets().dismiss();
    settle(300);
    ok &= shootTree(out, home.path());

    // ---- The new-session sheet and the agent choice
    ok &= shootNewSession(delegate, out, home.path());
    ok &= shootQuickStart(delegate, out, home.path());
    ok &= shootPalette(delegate, out, home.path());
    ok &= shootStats(delegate, out);
    ok &= shootSettings(delegate, out);
    ok &= shootAccountsPage(delegate, out);
    ok &= shootLocalModels(delegate, out);
    ok &= shootExtensions(delegate, out);
    ok &= shootExtensionsOverlay(delegate, out);
    // The demo's Claude Code sessions and the shell end with the run.
    if (AttachManager* attach = delegate.attachManager()) {
        for (const QString& key : attach->terminalKeys()) {
            if (const pid_t pid = attach->terminal(key)->processId(); pid > 0)
                ::kill(-pid, SIGKILL);
        }
    }
    return ok ? 0 : 1;
}
