// Renders what the pointer changes into build/screenshots/ for a person to
// look at: a hovered header with its buttons, and a tile dragged over
// another tile and over a stack row. Driven by real pointer events.
#include "WorkspaceFixture.h"

#include "sessions/QuenmarTerminalView.h"
#include "ui/ColorTheme.h"

#include <QApplication>
#include <QDir>
#include <QImage>

using namespace quenmar;

namespace {

// Takes pictures of the workspace while a pointer hovers or drags, and checks a few pixels in
// them. Events go in through the window, and each shot is taken between a press and its release,
// so the drag is still under way in the picture. The same renders serve the person looking and the
// checks. The window must be active first, because hover is not followed in an inactive one.
const QString shotDir = QStringLiteral(QUENMAR_SCREENSHOT_DIR);

class WorkspacePointerLookTest : public test::WorkspaceTest {
protected:
    WorkspacePointerLookTest()
    {
        QDir().mkpath(shotDir);
        ThemeNotifier::installTerminalTheme();
        startShells();
        // Three sessions give the grid a second tile to hover and the stack a last row that
        // differs from the first.
        useSessions({u"shell-1"_qs, u"shell-2"_qs, u"shell-3"_qs});
        sessions[1].customName = u"server"_qs;
        sessions[1].rawStatus = u"running"_qs;
    }

    WorkspaceView& shownWorkspace()
    {
        WorkspaceView& ws = makeWorkspace();
        QWidget& window = *ws.window();
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        // The workspace alone does not paint the theme's background here, so the window gets it
        // through its palette.
        palette.setColor(QPalette::Window, ColorTheme::current().bg);
        window.setPalette(palette);
        ws.select({u"shell-1"_qs, u"shell-2"_qs, u"shell-3"_qs}, false, false);
        // Asks for activation and waits until it has happened; pointer moves sent before that
        // would not change the hover.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return ws;
    }
    static void send(WorkspaceView& ws, QTest::MouseAction action, QPointF point)
    {
        // The event is given to the native window and not to the workspace, so Qt itself picks the
        // widget under the point. Points are in workspace coordinates and rounded to whole ones.
        QTest::mouseEvent(action, ws.window()->windowHandle(), Qt::LeftButton, {},
                          ws.mapTo(ws.window(), point.toPoint()));
    }
    static QImage shot(WorkspaceView& ws, const QString& name)
    {
        // Gives the hover and drag looks time to be painted before the grab.
        QTest::qWait(250);
        const QImage image = ws.window()->grab().toImage();
        EXPECT_TRUE(image.save(shotDir + u"/workspace-pointer-%1.png"_qs.arg(name)));
        return image;
    }
    // How many pixels of the rectangle differ between two renders.
    static int changedPixels(const QImage& a, const QImage& b, const QRect& rect)
    {
        int changed = 0;
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=
        // in both loops. Both images must cover the rectangle.
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x)
                changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
        return changed;
    }
};

TEST_F(WorkspacePointerLookTest, HoveredHeaderAndDragTargets)
{
    WorkspaceView& ws = shownWorkspace();
    // The rectangle is the whole tile, not only its header. Its workspace coordinates are used
    // below as pixel positions in the window's render, which holds while the workspace sits at the
    // window's corner and one point is one pixel.
    const QRect header2 = ws.tileFrames.value(u"shell-2"_qs).toRect();
    const QRect buttons(header2.right() - 90, header2.top() + 2, 86, 24);

    // Parks the pointer away from the second tile, so the first picture shows that tile without
    // hover.
    send(ws, QTest::MouseMove, {300, 300});
    const QImage plain = shot(ws, u"plain"_qs);
    send(ws, QTest::MouseMove, header2.topLeft() + QPointF(100, 12));
    const QImage hovered = shot(ws, u"hovered-header"_qs);
    EXPECT_GT(changedPixels(plain, hovered, buttons), 60) << "the four buttons appear";

    const QPointF grip = ws.tileFrames.value(u"shell-1"_qs).topLeft() + QPointF(60, 12);
    send(ws, QTest::MousePress, grip);
    // The press alone starts no drag. This step of 8 points is long enough to turn it into one
    // before the pointer goes to the target.
    send(ws, QTest::MouseMove, grip + QPointF(8, 0));
    send(ws, QTest::MouseMove, header2.center());
    ASSERT_EQ(ws.dropTarget, u"shell-2"_qs);
    const QImage overTile = shot(ws, u"drag-over-tile"_qs);
    // The tile's right edge at half height, where its frame runs and no header is in the way.
    const QColor border = QColor::fromRgb(overTile.pixel(header2.right(), header2.center().y()));
    EXPECT_EQ(border, ColorTheme::current().fg) << "the target's frame in the text colour";
    // Ends the drag before the mode changes, so the stack starts without one.
    send(ws, QTest::MouseRelease, header2.center());

    ws.setMode(LayoutMode::stack);
    // Each entry holds a row's rectangle and its session key. The positions are copied before the
    // drag starts.
    const QRectF lastRow = ws.stackRows.last().first;
    const QPointF firstRow = ws.stackRows.first().first.center();
    send(ws, QTest::MousePress, firstRow);
    send(ws, QTest::MouseMove, firstRow + QPointF(8, 0));
    send(ws, QTest::MouseMove, lastRow.center());
    ASSERT_EQ(ws.dropTarget, ws.stackRows.last().second);
    const QImage overRow = shot(ws, u"drag-over-row"_qs);
    // The middle of the row's top edge, where the outline runs.
    EXPECT_EQ(QColor::fromRgb(overRow.pixel(int(lastRow.center().x()), int(lastRow.top()))),
              ColorTheme::current().fg)
        << "the row's outline";
    send(ws, QTest::MouseRelease, lastRow.center());
}

}  // namespace
