/*
 * Drives overlay panels over a shown host window and checks their keys, placement, slides,
 * backdrop, scrolling and footer. The fixture owns the host; a test builds a content widget, wraps
 * it in a panel, mostly through `attach`, and then reads the panel's limit, slide and scroll
 * parts. Changes to the host or the footer reach the panel through events, so an event pass comes
 * before such results are read. Slides run on the inherited manual clock: a test moves the clock
 * first and then advances the slide, which keeps the timing independent of the machine.
 */
#include "ui/DialogFoot.h"
#include "ui/DialogFootBar.h"
#include "ui/OverlayBackdrop.h"
#include "ui/OverlayLimit.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScroll.h"
#include "ui/OverlaySlide.h"
#include "ui/OverlayWidth.h"
#include "ui/ThemeNotifier.h"
#include "model/Settings.h"

#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "UiFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <utility>

using quenmar::DialogFoot;
using quenmar::OverlayLimit;
using quenmar::OverlayPanel;
using quenmar::OverlayWidth;
using quenmar::Settings;
using Placement = quenmar::OverlayPanel::Placement;

namespace {

// A content of a given size that can grow.
QWidget* block(int width, int height)
{
    auto* content = new QWidget;
    content->setFixedSize(width, height);
    return content;
}

class OverlayTest : public quenmar::test::UiTest {
protected:
    OverlayTest()
    {
        m_host.resize(1000, 700);
        m_host.show();
        // The ASSERT macros return from the function and cannot stand in a constructor, so a host
        // that never appears counts as a failure while the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    }

    OverlayPanel* attach(QWidget* content, Placement placement)
    {
        auto* panel = new OverlayPanel(content, placement);
        panel->attachTo(&m_host);
        // The panel is not yet shown when attachTo returns; this event pass lets it appear.
        // HidingBeforeTheSlideInDetachesAtOnce does without this helper to catch the earlier
        // state.
        QApplication::processEvents();

        return panel;
    }
    QWidget* backdrop() { return m_host.findChild<QWidget*>("QuenmarBackdrop", Qt::FindDirectChildrenOnly); }

    // Destroyed before the members of the base fixture, so the inherited clock outlives panels
    // still attached here.
    QWidget m_host;
};

TEST_F(OverlayTest, KeysGoToTheHookThenCancelAndPrimary)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool plainReturnAllowed;
        bool hookTakesIt;
        int cancels, primaries;
        bool reachesField;
    };
    // Ctrl+Shift+Return runs the primary action even with plain Return switched off, while plain
    // Return then goes to the text field as a newline. Keypad Enter goes to the field even where
    // plain Return is allowed.
    const Case cases[] = {
        {"escape", Qt::Key_Escape, Qt::NoModifier, true, false, 1, 0, false},
        {"escape taken by the hook", Qt::Key_Escape, Qt::NoModifier, true, true, 0, 0, false},
        {"command-return, plain return not allowed", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, false,
         false, 0, 1, false},
        {"plain return not allowed", Qt::Key_Return, Qt::NoModifier, false, false, 0, 0, true},
        {"plain return allowed", Qt::Key_Return, Qt::NoModifier, true, false, 0, 1, false},
        {"shift-return counts as return", Qt::Key_Return, Qt::ShiftModifier, true, false, 0, 1, false},
        {"keypad enter is not return", Qt::Key_Enter, Qt::KeypadModifier, true, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        auto* content = new QWidget;
        auto* field = new QPlainTextEdit(content);
        new QVBoxLayout(content);
        content->layout()->addWidget(field);
        QPointer<OverlayPanel> panel = attach(content, Placement::centered);
        int cancels = 0, primaries = 0;
        panel->onCancel = [&] { ++cancels; };
        panel->onPrimary = [&] { ++primaries; };
        panel->primaryOnPlainReturn = c.plainReturnAllowed;
        // The hook claims a key by returning true; then neither cancel nor primary may run.
        panel->keyHook = [&](QKeyEvent* event) { return c.hookTakesIt && event->key() == c.key; };
        field->setFocus();
        quenmar::test::type(field, c.key, c.modifiers, c.key == Qt::Key_Escape ? QString("\x1b") : QString("\r"));
        EXPECT_EQ(cancels, c.cancels) << c.name;
        EXPECT_EQ(primaries, c.primaries) << c.name;
        EXPECT_EQ(field->toPlainText().contains('\n'), c.reachesField) << c.name;
        // The callbacks refer to locals of this pass, so the panel must be out of use before they
        // go.
        panel->hidePanel();
    }
}

TEST_F(OverlayTest, ThePanelKeepsTheKeyboardFromTheWindowsShortcuts)
{
    QAction quit(&m_host);
    quit.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
    m_host.addAction(&quit);
    int quits = 0;
    QObject::connect(&quit, &QAction::triggered, [&] { ++quits; });
    // The shortcut has to fire once with the host active; otherwise an unchanged count under the
    // panel would prove nothing.
    QApplication::setActiveWindow(&m_host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
    m_host.setFocus();
    QTest::keyClick(&m_host, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(quits, 1) << "without an overlay the shortcut works";

    auto* content = new QWidget;
    auto* field = new QLineEdit(content);
    OverlayPanel* panel = attach(content, Placement::centered);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(quits, 1);
    delete panel;
}

TEST_F(OverlayTest, TabGoesRoundThePanelsOwnControls)
{
    auto* outside = new QLineEdit(&m_host);
    outside->show();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* first = new QLineEdit;
    auto* hidden = new QPushButton("versteckt");
    auto* last = new QPushButton("letzter");
    for (QWidget* widget : {static_cast<QWidget*>(first), static_cast<QWidget*>(hidden), static_cast<QWidget*>(last)})
        layout->addWidget(widget);
    hidden->hide();
    OverlayPanel* panel = attach(content, Placement::centered);
    QApplication::setActiveWindow(&m_host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
    first->setFocus();
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Backtab, Qt::ShiftModifier}, std::pair{Qt::Key_Tab, Qt::NoModifier}}) {
        QSet<QWidget*> visited;
        // Six steps are more than the two visible controls, so the walk has to wrap. Backtab
        // starts at the first control and meets the wrap at once; the Tab pass goes on from
        // wherever that one ended.
        for (int step = 0; step < 6; ++step) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused == panel || panel->isAncestorOf(focused)) << "step " << step << " left the panel";
            visited.insert(focused);
        }
        EXPECT_TRUE(visited.contains(first) && visited.contains(last)) << "both ends are reached going round";
        EXPECT_FALSE(visited.contains(hidden));
    }
    delete panel;
}

TEST_F(OverlayTest, CentredPanelsKeepInsideTheWindowAndCentred)
{
    QWidget* content = block(400, 300);
    OverlayPanel* panel = attach(content, Placement::centered);
    // The limit is the host less 48 each way: 1000 - 48 = 952 and 700 - 48 = 652. After the resize
    // below it is 900 - 48 = 852.
    EXPECT_EQ(panel->limit().maxWidth(), 952);
    EXPECT_EQ(panel->limit().maxHeight(), 652);
    EXPECT_LE((panel->geometry().center() - m_host.rect().center()).manhattanLength(), 1);

    content->setFixedSize(500, 420);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->width() >= 500; }, 1000));
    EXPECT_LE(std::abs(panel->geometry().center().x() - m_host.rect().center().x()), 1);
    EXPECT_LE(std::abs(panel->geometry().center().y() - m_host.rect().center().y()), 1);

    m_host.resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(panel->limit().maxWidth(), 852);
    EXPECT_LE(std::abs(panel->geometry().center().y() - m_host.rect().center().y()), 1);
}

TEST_F(OverlayTest, FullWindowPanelsKeepAnEvenMargin)
{
    // 7 and 10 are 0.5 percent of their widths; 900 would give 4.5 that way but has to get 6.
    for (const auto& [width, inset] : {std::pair{1400, 7}, std::pair{900, 6}, std::pair{2000, 10}}) {
        m_host.resize(width, 700);
        OverlayPanel* panel = attach(block(300, 300), Placement::fullWindow);
        // At width 1400 the panel is 1386 by 693 and starts at the window's top. The top inset of
        // 7 lies inside it, which leaves 693 - 7 = 686 as the maximum height.
        EXPECT_EQ(panel->geometry(), QRect(inset, 0, width - 2 * inset, 700 - inset)) << width;
        EXPECT_EQ(panel->limit().topInset(), inset);
        EXPECT_EQ(panel->limit().maxWidth(), width - 2 * inset);
        EXPECT_EQ(panel->limit().maxHeight(), 700 - 2 * inset);
        delete panel;
    }
}

TEST_F(OverlayTest, HidingBeforeTheSlideInDetachesAtOnce)
{
    QPointer<OverlayPanel> panel = new OverlayPanel(block(300, 300), Placement::fullWindow);
    panel->attachTo(&m_host);
    ASSERT_FALSE(panel->limit().shown());
    // No slide has begun that could be played backwards, so parent and backdrop are gone when this
    // call returns.
    panel->hidePanel();
    EXPECT_EQ(panel->parent(), nullptr);
    EXPECT_EQ(backdrop(), nullptr);
    QApplication::processEvents();
    // processEvents alone does not deliver deferred deletions, so they are sent by hand before the
    // pointer is expected to be null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
}

TEST_F(OverlayTest, FullWindowPanelSlidesInAndOutOrFadesWithReducedMotion)
{
    OverlayPanel* panel = attach(block(300, 300), Placement::fullWindow);
    ASSERT_TRUE(panel->limit().shown());
    // The maximum height is the window's less two insets; adding them back gives the full 700, so
    // the panel starts a whole window height away.
    const double distance = panel->limit().maxHeight() + 2 * panel->limit().topInset();
    EXPECT_DOUBLE_EQ(panel->slide().offset(), distance);
    // After 120 ms less than a fifth of the way, 140 of 700, may be left; by 240 ms the offset
    // must be exactly 0.
    m_clock.advance(std::chrono::milliseconds(120));
    panel->slide().advance();
    EXPECT_GT(panel->slide().offset(), 0);
    EXPECT_LT(panel->slide().offset(), distance * 0.2) << "the curve starts fast";
    m_clock.advance(std::chrono::milliseconds(120));
    panel->slide().advance();
    EXPECT_EQ(panel->slide().offset(), 0);
    EXPECT_EQ(panel->scroll()->y(), panel->limit().topInset());

    QPointer<OverlayPanel> watched(panel);
    panel->hidePanel();
    EXPECT_EQ(watched->parent(), &m_host) << "still sliding out";
    EXPECT_TRUE(watched->testAttribute(Qt::WA_TransparentForMouseEvents));
    m_clock.advance(std::chrono::milliseconds(180));
    watched->slide().advance();
    EXPECT_EQ(watched->parent(), nullptr);

    // The refresh has to come before the next panel attaches. That panel fades in place: its
    // offset stays 0 while its opacity reaches 1 after 120 ms.
    m_reduceMotion = true;
    quenmar::Feedback::refreshReduceMotion();
    panel = attach(block(300, 300), Placement::fullWindow);
    EXPECT_EQ(panel->slide().offset(), 0);
    EXPECT_EQ(panel->slide().opacity(), 0);
    m_clock.advance(std::chrono::milliseconds(60));
    panel->slide().advance();
    EXPECT_GT(panel->slide().opacity(), 0.5) << "ease-out is past half at half time";
    EXPECT_LT(panel->slide().opacity(), 1);
    EXPECT_EQ(panel->slide().offset(), 0);
    m_clock.advance(std::chrono::milliseconds(60));
    panel->slide().advance();
    EXPECT_EQ(panel->slide().opacity(), 1);
}

TEST_F(OverlayTest, TheBackdropStaysWhileAnyPanelShowsAndSwallowsClicks)
{
    auto* below = new QPushButton("darunter", &m_host);
    below->setGeometry(10, 10, 120, 30);
    below->show();
    int clicks = 0;
    QObject::connect(below, &QPushButton::clicked, [&] { ++clicks; });
    QPointer<OverlayPanel> first = attach(block(100, 100), Placement::centered);
    QPointer<OverlayPanel> second = attach(block(100, 100), Placement::centered);
    ASSERT_NE(backdrop(), nullptr);
    EXPECT_EQ(backdrop()->geometry(), m_host.rect());
    // mouseClick sends straight to the widget it is given, so childAt first has to find what lies
    // on top at the button's centre. Passing the button itself would bypass the backdrop.
    QTest::mouseClick(m_host.childAt(below->geometry().center()), Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    // Hiding a centred panel needs no clock step: the backdrop is checked right after each call,
    // and it goes with the second panel.
    first->hidePanel();
    EXPECT_NE(backdrop(), nullptr);
    second->hidePanel();
    EXPECT_EQ(backdrop(), nullptr);
}

TEST_F(OverlayTest, ContentScrollsBeyondTheLimitAndTheFooterStaysBelow)
{
    OverlayPanel* panel = attach(block(400, 300), Placement::centered);
    EXPECT_EQ(panel->scroll()->scrollPart()->height(), 300);
    EXPECT_EQ(panel->scroll()->scrollPart()->verticalScrollBar()->maximum(), 0);
    delete panel;

    QWidget* tall = block(400, 1200);
    auto* foot = new DialogFoot({"⌘O wählt einen Ordner", "Starten", nullptr}, tall);
    panel = attach(tall, Placement::centered);
    QApplication::processEvents();
    auto* bar = panel->scroll()->footBar();
    ASSERT_NE(bar, nullptr);
    const double scale = quenmar::currentUIScale();
    // The content's 1200 is cut to the limit of 652 less the foot bar and three scaled units,
    // truncated to whole pixels.
    EXPECT_EQ(panel->scroll()->scrollPart()->height(),
              static_cast<int>(652 - bar->sizeHint().height() - 3 * scale));
    EXPECT_GT(panel->scroll()->scrollPart()->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(panel->height(), 652);

    // The newest action runs, although hint and button stayed the same.
    int runs = 0;
    foot->setData({"⌘O wählt einen Ordner", "Starten", [&] { ++runs; }});
    QApplication::processEvents();
    // The bar was fetched before setData, so the new action has to reach the existing bar rather
    // than a replacement.
    bar->button()->click();
    EXPECT_EQ(runs, 1);

    delete foot;
    QApplication::processEvents();
    EXPECT_EQ(panel->scroll()->footBar(), nullptr);
}

// Connections to the theme notifier; `receivers` is only open to subclasses.
int themeListeners()
{
    struct Peek : QObject {
        static int count(const QObject* notifier)
        {
            // A member pointer taken through the subclass calls it on any
            // object without pretending the notifier is a Peek.
            const auto receivers = &Peek::receivers;
            // receivers() counts connections, so an object connected twice counts twice.
            return (notifier->*receivers)(SIGNAL(changed()));
        }
    };
    return Peek::count(&quenmar::ThemeNotifier::instance());
}

TEST_F(OverlayTest, AFooterChangedAtEveryKeyListensToTheThemeOnce)
{
    QWidget* content = block(400, 300);
    auto* foot = new DialogFoot({"0", "Weiter", nullptr}, content);
    OverlayPanel* panel = attach(content, Placement::centered);
    ASSERT_NE(panel->scroll()->footBar(), nullptr);
    // Taken with the footer already in place. A new connection at each of the 40 changes would
    // raise the count by 40; the event pass in the loop lets each change take effect by itself.
    const int listeners = themeListeners();
    for (int key = 1; key <= 40; ++key) {
        foot->setData({QString::number(key), "Weiter", nullptr});
        QApplication::processEvents();
    }
    EXPECT_EQ(panel->scroll()->footBar()->foot().hint, "40");
    EXPECT_EQ(themeListeners(), listeners);
}

TEST_F(OverlayTest, ContentsTakeTheirScaledWidthWithinTheLimit)
{
    // 520 x 1.25 = 650 fits without a limit and is cut to 642 with one. Negative room gives 0,
    // never a negative size, for the width as for the scroll height below.
    EXPECT_EQ(OverlayWidth::width(520, 1.25, OverlayLimit::unlimited), 650);
    EXPECT_EQ(OverlayWidth::width(520, 1.25, 642), 642);
    EXPECT_EQ(OverlayWidth::width(520, 1, -10), 0);
    EXPECT_EQ(quenmar::OverlayScroll::scrollHeight(false, 300, -100, 0, 1), 0);

    applyLook("mocha", 1.25);
    auto* content = new QWidget;
    OverlayWidth::apply(content, 520);
    m_host.resize(1400, 700);
    OverlayPanel* panel = attach(content, Placement::centered);
    EXPECT_EQ(content->width(), 650);
    // 690 - 48 = 642 is less than the wanted 650, so the content has to shrink while attached.
    m_host.resize(690, 700);
    QApplication::processEvents();
    EXPECT_EQ(content->width(), 642);
    EXPECT_EQ(panel->limit().maxWidth(), 642);
}

}  // namespace
