// Runs the desktop application on a demo profile in a temporary home,
// drives it through its objects and writes PNGs of the main window into the
// folder given as the first argument (build/screenshots by default).
// tools/screenshots starts it under Xvfb.
#include "app/AppDelegate.h"
#include "model/GroupStore.h"
#include "model/Settings.h"
#include "core/Profile.h"
#include "ui/DialogFoot.h"
#include "ui/FilterBar.h"
#include "ui/FilterKeyHook.h"
#include "ui/ListFilter.h"
#include "ui/MainWindowController.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayWidth.h"
#include "ui/SheetCaption.h"
#include "ui/SheetPresenter.h"
#include "ui/ThemeNotifier.h"
#include "ui/MonoFont.h"
#include "ui/ColorTheme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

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

// Runs after useHome(), so that a folder derived from the environment lies in the temporary home,
// and before the AppDelegate exists, so that groups.json is on disk when the application starts.
void seedDemoProfile()
{
    const QString folder = QString::fromStdString(profileDataFolder().string());
    GroupStore groups(folder + "/groups.json");
    for (const auto& [cwd, name] : {std::pair{"/home/demo/quenmar", "quenmar"}, std::pair{"/home/demo/website", "website"},
                                    std::pair{"/home/demo/notes", "Notizen"}})
        groups.add(groups.makeGroup(cwd, QString(name)));
    groups.save();
}

// Keeps the event loop turning instead of sleeping, so that timers, layouts and repaints go on
// during the wait. The time is a minimum: a slow event handler can make it longer.
void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The setting is stored first because the calls after it are not given the theme's name. The
// overlay is looked up each time, since the theme is switched both with and without a sheet on
// screen.
void applyTheme(AppDelegate& delegate, const QString& theme)
{
    Settings::setColorTheme(theme);
    ThemeNotifier::instance().applySettings();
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

}  // namespace

int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the folder is deleted only after the delegate and the
    // application are gone, on the early returns too.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "screenshots: no temporary folder\n");
        return 1;
    }
    // Has to come before QApplication and the profile code, so that neither sees the user's real
    // folders.
    useHome(home.path());
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenmar"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screenshots"));
    QDir().mkpath(out.path());

    seedDemoProfile();
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    MainWindowController* window = delegate.windowController();
    if (!window) {
        std::fprintf(stderr, "screenshots: the main window did not open\n");
        return 1;
    }
    window->window()->resize(1400, 900);
    settle(300);

    // &= does not short-circuit, so a failed picture does not keep the later ones from being
    // taken.
    bool ok = true;
    applyTheme(delegate, "instrument-dark");
    ok &= shoot(delegate, out, "window-dark");
    applyTheme(delegate, "instrument-light");
    ok &= shoot(delegate, out, "window-light");

    window->setRightDockPanels({{"git", {"Git", {}}}, {"todo", {"Aufgaben", {}}}});
    window->setLeftDockPanels({{"notes", {"Notizen", {}}}});
    window->setFooterEntries({{"git", {"main ↑2"}}, {"todo", {"3 offen"}}});
    applyTheme(delegate, "instrument-dark");
    ok &= shoot(delegate, out, "window-docks");
    // Empties the docks and the footer again, so that the demo panels do not show up in the
    // pictures that follow.
    window->setRightDockPanels({});
    window->setLeftDockPanels({});
    window->setFooterEntries({});

    // The picture depends on confirm() returning while the question is still open. The callback is
    // empty, so confirming removes nothing.
    delegate.sheets().confirm("Session „api“ entfernen?",
                              "Die Session endet, ihre Kachel verschwindet aus dem Arbeitsbereich.", "Entfernen", true,
                              false, Settings::Ask::closeSession, [] {});
    ok &= shoot(delegate, out, "confirm-dark");
    applyTheme(delegate, "instrument-light");
    ok &= shoot(delegate, out, "confirm-light");
    delegate.sheets().dismiss();

    applyTheme(delegate, "instrument-dark");
    delegate.sheets().present(filteredList(true), OverlayPanel::Placement::centered);
    ok &= shoot(delegate, out, "overlay-centred");
    delegate.sheets().present(filteredList(false), OverlayPanel::Placement::fullWindow);
    // Together with the wait in shoot() this gives the change from the centred overlay at least
    // 650 ms.
    settle(500);
    ok &= shoot(delegate, out, "overlay-full-window");
    delegate.sheets().dismiss();
    settle(300);
    return ok ? 0 : 1;
}
