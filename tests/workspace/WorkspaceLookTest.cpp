// Renders the workspace for a person to look at, into build/screenshots/:
// every layout mode with live shells (one running vim), focus, hover and
// zoom, and every state of a tile, in a dark and a light theme.
#include "WorkspaceFixture.h"

#include "sessions/QuenmarTerminalView.h"
#include "model/Settings.h"
#include "ui/ColorTheme.h"
#include "workspace/WallpaperView.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

using namespace quenmar;

namespace {

// Draws the workspace into PNG files that a person judges by eye. Apart from the checks that a
// file was written and that shells, window and wallpaper got ready, nothing here compares pixels.
// The whole suite runs once for each theme name, and the fixture puts that name into every file
// name, so the runs do not overwrite each other. The tests set workspace fields directly, have the
// view take them up, and then save a shot; each shot builds on the state the one before left
// behind, so their order matters.
const QString shotDir = QStringLiteral(QUENMAR_SCREENSHOT_DIR);

// The parameter is a theme name. It picks the theme in the constructor and is the first part of
// the file names in save().
class WorkspaceLookTest : public test::WorkspaceTest,
                          public ::testing::WithParamInterface<const char*> {
protected:
    WorkspaceLookTest()
    {
        // mkpath also makes missing parent folders and succeeds when the folder is already there,
        // so the runs for both themes can call it.
        QDir().mkpath(shotDir);
        // The theme is set here, before a test body builds a workspace, a terminal or a palette
        // from ColorTheme::current().
        ThemeNotifier::instance().apply(QString::fromLatin1(GetParam()), 1.0);
        ThemeNotifier::installTerminalTheme();
    }

    // The main window paints the theme's background behind the workspace.
    static void paintBackground(QWidget& window)
    {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, ColorTheme::current().bg);
        window.setPalette(palette);
    }

    void save(QWidget& widget, const QString& name)
    {
        // The wait keeps the event loop running, so pending layout, paints and shell output get
        // their turn before the grab.
        QTest::qWait(250);
        const QImage image = widget.grab().toImage();
        const QString path = shotDir + u"/workspace-%1-%2.png"_qs.arg(QString::fromLatin1(GetParam()), name);
        // A failed write is reported with its path but does not stop the test, so the remaining
        // shots are still made.
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
    QuenmarTerminalView* terminal(const QString& key) const { return manager->terminal(key); }
    bool shows(const QString& key, const QString& text) const
    {
        // The terminal is looked up again at each poll, because it may not exist yet when the wait
        // begins. The wait ends as soon as the text appears; 10 s is only the limit before it
        // gives false.
        return QTest::qWaitFor([&] { return terminal(key) && terminal(key)->bufferText().contains(text); }, 10000);
    }
};

TEST_P(WorkspaceLookTest, ModesWithLiveShells)
{
    startShells();
    const QStringList keys{u"shell-1"_qs, u"shell-2"_qs, u"shell-3"_qs, u"shell-4"_qs, u"shell-5"_qs};
    useSessions(keys);
    // The five sessions get different names, branches and states so that one picture shows several
    // kinds of header side by side.
    sessions[0].customName = u"editor"_qs;
    sessions[0].branch = u"main"_qs;
    sessions[1].rawStatus = u"running"_qs;
    sessions[1].hasRunningShell = true;
    sessions[2].rawStatus = u"waiting"_qs;
    sessions[3].branch = u"feature/tiles"_qs;
    WorkspaceView& ws = makeWorkspace();
    ws.window()->resize(1200, 760);
    paintBackground(*ws.window());
    ws.setGeometry(0, 0, 1200, 760);
    ws.select(keys, false, true);
    for (const QString& key : keys.mid(1))
        terminal(key)->sendText(u"ls -p /usr/share | head -40; echo bereit\r"_qs);
    // -u NONE skips the user's vimrc and -N turns off Vi compatibility, so the picture does not
    // depend on the machine's own vim setup.
    terminal(keys[0])->sendText(u"vim -u NONE -N\r"_qs);
    // Vim has to be reading the keyboard before the next text is sent, or the shell would take the
    // keys as a command.
    QTest::qWait(600);
    // The first i enters insert mode and is not part of the text, which starts with "int main".
    // The final \x1b is Escape and leaves insert mode again.
    terminal(keys[0])->sendText(u"iint main() {\r    return 42;\r}\x1b"_qs);
    ASSERT_TRUE(shows(keys[1], u"bereit"_qs));

    // The raw value of each mode ends the file name, so a mode added to allLayoutModes gets its
    // own picture without a change here.
    for (LayoutMode mode : allLayoutModes) {
        ws.setMode(mode);
        save(*ws.window(), QString::fromUtf8(rawValue(mode)));
    }
    ws.setMode(LayoutMode::grid);
    // The rounded top-left corner, eight times enlarged.
    ws.window()->grab(QRect(0, 0, 48, 32)).toImage().scaled(384, 256).save(
        shotDir + u"/workspace-%1-corner.png"_qs.arg(QString::fromLatin1(GetParam())));
    ws.focus(keys[1], true);
    // Hover is written into the field instead of coming from a pointer event, so applyFocus() has
    // to follow before the shot. It sits on another tile than the focus, to show the two looks
    // apart.
    ws.hoveredCell = keys[2];
    ws.applyFocus();
    save(*ws.window(), u"focus-hover"_qs);
    // Now the zoomed tile is also the hovered one.
    ws.zen = true;
    ws.hoveredCell = keys[1];
    ws.applyFocus();
    save(*ws.window(), u"zoom"_qs);

    // Zoom and tile hover are taken back first, or they would carry over into the stack picture.
    ws.zen = false;
    ws.hoveredCell.reset();
    ws.setMode(LayoutMode::stack);
    // The hover sits on the fourth session and the drop target on the fifth, so a single picture
    // shows both marks.
    ws.hoveredRow = keys[3];
    ws.dragging = true;
    ws.dropTarget = keys[4];
    ws.update();
    save(*ws.window(), u"stack-hover-drop"_qs);
    ws.dragging = false;
    ws.hoveredRow.reset();

    ws.setMode(LayoutMode::grid);
    ws.toggleAuto();
    save(*ws.window(), u"auto"_qs);
    // The second toggle leaves the automatic mode again, so the wallpaper shot shows the selected
    // tiles.
    ws.toggleAuto();

    // A picture behind translucent tiles, as the main window places it.
    QImage picture(1200, 760, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 1200, 760);
    gradient.setColorAt(0, QColor(0xf3, 0x8b, 0xa8));
    gradient.setColorAt(0.5, QColor(0x89, 0xb4, 0xfa));
    gradient.setColorAt(1, QColor(0xa6, 0xe3, 0xa1));
    painter.fillRect(picture.rect(), gradient);
    // The painter must let go of the image before the image is saved.
    painter.end();
    // The setting takes a path, so the picture has to exist as a file before it is set.
    const QString picturePath = test::qpath(home.root() / "wallpaper.png");
    picture.save(picturePath);
    Settings::setBackgroundImage(picturePath);
    Settings::setTilesOpacity(0.8);
    auto* wallpaper = new WallpaperView(ws.window());
    wallpaper->setGeometry(ws.window()->rect());
    // A new child widget lies on top of its siblings, so it is lowered to get behind the tiles. It
    // also needs its own show(), because the window is already visible.
    wallpaper->lower();
    wallpaper->show();
    // Lets the tiles take up the opacity set above.
    ws.applyFocus();
    // The picture is read and scaled away from the main thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wallpaper->cache() && wallpaper->cache()->image && !wallpaper->rendering(); }, 30000));
    save(*ws.window(), u"wallpaper"_qs);
}

// Goes through the pictures of a workspace that shows no tile. Nothing is ever selected; the steps
// differ in polled, in whether sessions are known, in the automatic mode and in lastError.
TEST_P(WorkspaceLookTest, EmptyStates)
{
    useSessions({u"a"_qs});
    WorkspaceView& ws = makeWorkspace();
    paintBackground(*ws.window());
    ws.otherInteractiveCount = 2;
    ws.updateModel(groups, {});
    save(*ws.window(), u"empty-loading"_qs);
    // With the same empty model, polled alone separates the loading picture from the welcome
    // picture.
    ws.polled = true;
    ws.updateModel(groups, {});
    save(*ws.window(), u"empty-welcome"_qs);
    // Sessions are known now but none is selected.
    ws.updateModel(groups, sessions);
    save(*ws.window(), u"empty-choose"_qs);
    ws.toggleAuto();
    save(*ws.window(), u"empty-waiting"_qs);
    // The error is set while sessions are known and the automatic mode is still on.
    ws.lastError = u"claude: Programm nicht gefunden (PATH=/usr/bin:/bin)"_qs;
    ws.lastErrorIsMissingBinary = true;
    ws.updateModel(groups, sessions);
    save(*ws.window(), u"empty-error"_qs);
}

TEST_P(WorkspaceLookTest, TileStates)
{
    // A title for the tile and the edit that turns a fresh tile's state into the one to show.
    struct Shown {
        QString title;
        std::function<void(CellView::State&)> change;
    };
    const QStringList lines{u"> erkläre die Kachel"_qs, u"⏺ Read(src/workspace/CellView.cpp)"_qs,
                            u"  die Kachel rahmt das Terminal"_qs, u"● fertig"_qs};
    // Each edit names only what differs from a new tile, so the first one, which changes nothing,
    // shows the starting look. Exit code 127 is what a shell gives for a command it cannot find.
    const QList<Shown> states{
        {u"startet"_qs, [](auto&) {}},
        {u"vorschau"_qs, [](auto& s) { s.previewing = true; }},
        {u"beendet"_qs, [&](auto& s) { s.ended = true, s.lines = lines; }},
        {u"fehlstart"_qs, [&](auto& s) { s.ended = true, s.exitCode = 127, s.lines = lines; }},
        {u"ordner fehlt"_qs, [](auto& s) { s.ended = true, s.missingFolder = true; }},
        {u"anderes fenster"_qs, [](auto& s) { s.attached = true, s.elsewhere = true; }},
        {u"zeilen"_qs, [&](auto& s) { s.attached = true, s.lines = lines, s.session.rawStatus = u"waiting"_qs; }},
        {u"fokus"_qs, [&](auto& s) { s.attached = true, s.focused = true, s.lines = lines; }},
        {u"zoom"_qs, [&](auto& s) { s.attached = true, s.zoomed = true, s.hovered = true; }},
    };
    QWidget sheet;
    // Three columns and three rows at a pitch of 380 by 230. Tiles of 372 by 222 leave 8 points
    // between them and at every edge: the last column ends at 8 + 760 + 372 = 1140 of 1148. A
    // tenth state would need a taller sheet.
    sheet.resize(3 * 380 + 8, 3 * 230 + 8);
    paintBackground(sheet);
    for (int i = 0; i < states.size(); ++i) {
        Session s = session(u"claude-%1"_qs.arg(i));
        s.customName = states[i].title;
        s.branch = u"main"_qs;
        auto* cell = new CellView(s, &sheet);
        // Fills row by row: i = 5 gives column 2 and row 1, so the tile sits at (768, 238).
        cell->setGeometry(8 + (i % 3) * 380, 8 + (i / 3) * 230, 372, 222);
        CellView::State state = cell->state();
        state.groupName = u"projekt"_qs;
        state.groupColor = QColor(0x89, 0xb4, 0xfa);
        // Runs after the group is set, so an edit could replace the group's name or colour as
        // well.
        states[i].change(state);
        cell->setState(state);
    }
    // The tiles were made before the sheet is shown, so they become visible together with it.
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    save(sheet, u"tiles"_qs);
}

// The names must be ones that ThemeNotifier::apply() knows, and they also end up in the file
// names.
INSTANTIATE_TEST_SUITE_P(Themes, WorkspaceLookTest, ::testing::Values("mocha", "latte"));

}  // namespace
