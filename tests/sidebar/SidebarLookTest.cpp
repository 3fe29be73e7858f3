// Renders the tree in both looks and in a light and a dark theme, for a
// person to look at: build/screenshots/sidebar-<look>-<theme>.png.
#include "SidebarFixture.h"

#include <QDir>
#include <QPainter>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;

namespace {

constexpr int columnWidth = 300;
constexpr int columnHeight = 720;

// A group refers to its sessions by id alone, so the two lists travel together; an id in a group
// without its session in the other list gives no row.
struct Scene {
    QList<Group> groups;
    QList<Session> sessions;
};

// Times are counted back from now, so the ages drawn stay the same whichever day the pictures are
// made. With grouping on, the rows are: 0 the first group, 1 to 7 its seven sessions, 8 the remote
// group, 9 its session, 10 the folded group. The hover and drag indexes in the tests below rely on
// this order, so a session added here moves them.
Scene scene()
{
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    const double minute = 60'000;
    Scene s;
    Group app = makeGroup(u"g-app"_qs, u"quenmar"_qs, {}, u"#f38ba8"_qs);
    app.favorite = true;
    app.cwd = QDir::homePath() + u"/projects/quenmar"_qs;
    Group remote = makeGroup(u"g-remote"_qs, u"build-box"_qs, {}, u"#a6e3a1"_qs);
    remote.host = u"build-box"_qs;
    Group folded = makeGroup(u"g-folded"_qs, u"website with a rather long project name"_qs, {}, u"#89b4fa"_qs);
    folded.cwd = QDir::homePath() + u"/work/clients/website"_qs;

    // Writes the id into the local group, so each add has to come before the groups are copied
    // into the scene at the end; an id added later would be missing there.
    auto add = [&](Group& group, Session session) {
        group.sessionIds.append(session.id);
        s.sessions.append(session);
    };
    add(app, makeSession(u"c-run"_qs, u"refactor the tree"_qs, now - 5 * minute, u"running"_qs));
    add(app, makeSession(u"c-wait"_qs, u"fix login race"_qs, now - 42 * minute, u"waiting"_qs));
    add(app, makeSession(u"c-idle"_qs, u"write the release notes for the next version of everything"_qs,
                         now - 3 * 60 * minute));
    add(app, makeSession(u"c-error"_qs, u"migrate settings"_qs, now - 26 * 60 * minute, u"error"_qs));
    add(app, makeSession(u"c-detached"_qs, u"old experiment"_qs, now - 4 * 1440 * minute));
    Session shell = makeSession(u"shell-build"_qs, u"make -j8"_qs, now - 12 * minute);
    shell.hasRunningShell = true;
    add(app, shell);
    add(app, makeSession(u"pi-notes"_qs, u"pi: sketch ideas"_qs, now - 90 * minute));
    Session tmux = makeSession(u"remote-1"_qs, u"deploy"_qs, now - 7 * minute, u"running"_qs);
    tmux.host = u"build-box"_qs;
    add(remote, tmux);
    // Ages of 0, 1 and 2 minutes; the middle page waits, so the folded group has a waiting session
    // to count while its own rows are hidden.
    for (int i = 0; i < 3; ++i)
        add(folded, makeSession(u"w-%1"_qs.arg(i), u"page %1"_qs.arg(i), now - i * minute, i == 1 ? u"waiting"_qs : u"idle"_qs));
    s.groups = {app, remote, folded};
    return s;
}

// The tree as the main window holds it: the widget of a scroll area as wide
// as the column.
class SidebarLook : public AnimationFixture {
protected:
    void SetUp() override
    {
        terminals = std::make_unique<Terminals>(folder.root());
        // Two local sessions and the remote one are left without a terminal, so the pictures hold
        // attached and unattached rows side by side.
        for (const Session& session : model.sessions)
            if (session.id != u"c-detached"_qs && session.id != u"pi-notes"_qs && !session.host)
                terminals->attach(session);
        area.setFrameShape(QFrame::NoFrame);
        area.resize(columnWidth, columnHeight);
        area.setWidget(&view);
        view.attach = terminals->manager.get();
        view.collapsed = {u"g-folded"_qs};
        // Selected, unread and, in each shot, focused are three different sessions, so their marks
        // can be told apart in one picture.
        view.selected = {u"c-idle"_qs};
        view.unread = {u"c-wait"_qs};
        view.messages = {{u"c-wait"_qs, u"Soll ich die Migration jetzt ausführen? Sie ändert 14 Dateien und "
                                        u"löscht die alte Tabelle, nachdem die Daten kopiert sind."_qs},
                         {u"c-run"_qs, u"Lese src/sidebar/SidebarView.cpp …"_qs}};
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        area.activateWindow();
        view.setFocus();
        // The result is not checked: a platform that does not activate windows waits out the
        // timeout, and the pictures are still made.
        QTest::qWaitForWindowActive(&area);
    }
    // A scroll area owns the widget it is given, but here the view is a member of the fixture.
    // Without taking it back, the area, destroyed first, would delete the view, and the view's own
    // destructor would then run a second time.
    void TearDown() override { area.takeWidget(); }

    // Sets the state directly on the view, without mouse or key events, and returns what the
    // scroll area shows. The view keeps that state afterwards, which the row check in render
    // relies on.
    QImage shot(bool grouped, bool messages, std::optional<int> hovered)
    {
        view.grouped = grouped;
        view.showMessages = messages;
        view.sidebarUpdate(model.groups, model.sessions);
        view.setFocused(u"c-run"_qs);
        // Set after the update, because an update clears a hover index that lies beyond its rows.
        view.hovered = hovered;
        view.hoveredButton = hovered ? std::optional<int>(1) : std::nullopt;
        view.update();
        QApplication::processEvents();
        return area.grab().toImage();
    }

    // Puts three shots of one look side by side: grouped, grouped with message lines, and flat,
    // with rows 4, 0 and 2 hovered. The column stays 300 by 720 at either scale, so at 2 it has
    // room for half as many layout units each way.
    void render(SidebarRenderer::Style style, const QString& themeId, double scale)
    {
        use(themeId, scale);
        area.resize(columnWidth, columnHeight);
        view.renderer = SidebarRenderer::forStyle(style);
        const QList<QImage> shots{shot(true, false, 4), shot(true, true, 0), shot(false, false, 2)};
        const int width = shots[0].width();
        // Three shots with 2 pixels between them: at a device pixel ratio of 1, 3 × 300 + 2 × 2 =
        // 904 wide, the shots starting at 0, 302 and 604. The fill below shows through as the
        // dividing lines.
        QImage sheet(width * int(shots.size()) + 2 * int(shots.size() - 1), shots[0].height(),
                     QImage::Format_ARGB32_Premultiplied);
        sheet.fill(ColorTheme::current().line);
        QPainter painter(&sheet);
        for (qsizetype i = 0; i < shots.size(); ++i)
            painter.drawImage(int(i) * (width + 2), 0, shots[i]);
        painter.end();
        // Saving an image does not create folders, so the path has to exist first.
        QDir().mkpath(QStringLiteral(QUENMAR_SCREENSHOT_DIR));
        const QString name = u"%1/sidebar-%2-%3%4.png"_qs.arg(QStringLiteral(QUENMAR_SCREENSHOT_DIR),
                                                          style == SidebarRenderer::Style::classic ? u"classic"_qs
                                                                                                  : u"compact"_qs,
                                                          themeId, scale > 1 ? u"@2x"_qs : QString());
        ASSERT_TRUE(sheet.save(name));
        // The flat list's second row carries its dot, title and age over the panel.
        QSet<QRgb> colours;
        // Row rectangles are in unscaled units and the image is in pixels, hence the factor. The
        // view is still in the state of the last shot, so its row 1 is the one seen there.
        const int y = int(view.rowRect(1).center().y() * scale);
        for (int x = 0; x < shots.last().width(); ++x)
            colours.insert(shots.last().pixel(x, y));
        EXPECT_GT(colours.size(), 4);
    }

    // Members are destroyed from the last to the first: the area, then the view, then the
    // terminals whose manager the view points to, then the folder they were built on. Keep this
    // order.
    TempHome folder;
    std::unique_ptr<Terminals> terminals;
    SidebarView view;
    QScrollArea area;
    Scene model = scene();
};

// A session dragged onto another group, drop lines below and above their
// targets, and a group's strip with Ctrl held: sidebar-drag-<theme>.png.
TEST_F(SidebarLook, DragMarkersAndTheCtrlStrip)
{
    for (const QString& theme : {u"instrument-light"_qs, u"instrument-dark"_qs}) {
        use(theme, 1.0);
        view.renderer = SidebarRenderer::forStyle(SidebarRenderer::Style::classic);
        view.grouped = true;
        view.showMessages = false;
        view.sidebarUpdate(model.groups, model.sessions);
        view.hovered.reset();
        view.hoveredButton.reset();
        // Fakes a drag by filling in the three fields that the markers are worked out from. The
        // rows must be up to date, as both indexes are looked up in them.
        auto dragged = [&](int from, int onto) {
            view.dragging = true;
            view.pressed = SidebarView::Press{{}, view.rows()[from], Qt::NoModifier};
            view.dropTarget = view.rows()[onto];
            view.update();
            QApplication::processEvents();
            return area.grab().toImage();
        };
        const QImage ontoGroup = dragged(2, 8);  // a session onto the remote group
        // From row 1 down to row 4 puts the line under the target; from row 6 up to row 2, in the
        // next shot, puts it above.
        const QImage below = dragged(1, 4);
        const QImage above = dragged(6, 2);
        EXPECT_TRUE(view.dropLineY());
        // The drag has to be ended first, since no button strip is drawn while one is under way.
        view.dragging = false;
        view.pressed.reset();
        view.dropTarget.reset();
        view.hovered = 0;
        view.hoveredButton = 1;
        // Button 1 of a group's strip is the one for a new session, which changes its icon while
        // Ctrl is down. The flag is put back after the shot because the next theme uses the same
        // view.
        view.setCmdDown(true);
        view.update();
        QApplication::processEvents();
        const QImage ctrlStrip = area.grab().toImage();
        view.setCmdDown(false);
        const QList<QImage> shots{ontoGroup, below, above, ctrlStrip};
        QImage sheet(shots[0].width() * 4 + 6, shots[0].height(), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(ColorTheme::current().line);
        QPainter painter(&sheet);
        for (qsizetype i = 0; i < shots.size(); ++i)
            painter.drawImage(int(i) * (shots[0].width() + 2), 0, shots[i]);
        painter.end();
        QDir().mkpath(QStringLiteral(QUENMAR_SCREENSHOT_DIR));
        ASSERT_TRUE(sheet.save(u"%1/sidebar-drag-%2.png"_qs.arg(QStringLiteral(QUENMAR_SCREENSHOT_DIR), theme)));
        // The line below row 4 is the theme's foreground.
        const int lineY = int(view.rowRect(4).bottom());
        EXPECT_EQ(below.pixelColor(150, lineY), ColorTheme::current().fg);
    }
}

TEST_F(SidebarLook, BothLooksInALightAndADarkTheme)
{
    // Two looks, two themes and two scales make eight sheets; the scale of 2 adds @2x to the name,
    // so none overwrites another.
    for (auto style : {SidebarRenderer::Style::classic, SidebarRenderer::Style::compact})
        for (const QString& theme : {u"instrument-light"_qs, u"instrument-dark"_qs})
            for (double scale : {1.0, 2.0})
                render(style, theme, scale);
}

}  // namespace
