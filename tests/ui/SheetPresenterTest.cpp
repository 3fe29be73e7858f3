/*
 * Checks how the presenter shows panels, sheets and questions over the main window, one overlay at
 * a time, and where the keyboard goes afterwards. Most tests share a fixture with a focused tile
 * in the workspace and read the overlay's content by casting it to the expected view type. They
 * cover the single waiting request, the keys that confirm or cancel, the "don't ask" setting and
 * the palette. The last test builds its own window with a tree and two tiles, because it has to
 * change which tile the workspace reports as focused while a panel is open.
 */
#include "ui/ChildPanel.h"
#include "ui/ConfirmView.h"
#include "ui/FlippedView.h"
#include "ui/MainWindowController.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScroll.h"
#include "ui/SheetPresenter.h"
#include "model/Settings.h"

#include "support/QtPrint.h"
#include "UiFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using quenmar::ConfirmView;
using quenmar::MainWindowController;
using quenmar::Settings;
using quenmar::SheetPresenter;
using Panel = quenmar::SheetPresenter::Panel;

namespace {

class SheetPresenterTest : public quenmar::test::UiTest {
protected:
    SheetPresenterTest()
    {
        m_tile = new QLineEdit;
        auto* workspace = new QWidget;
        m_tile->setParent(workspace);
        // Focus given to the workspace is passed on to the tile, so either way of restoring it
        // ends at m_tile.
        workspace->setFocusProxy(m_tile);
        m_controller = std::make_unique<MainWindowController>(0, nullptr,
                                                              quenmar::MainWindowViews{.workspace = workspace, .releaseTerminals = {}, .focusTile = {}});
        m_controller->window()->show();
        QApplication::setActiveWindow(m_controller->window());
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_controller->window()));
        // The user types into the tile.
        m_tile->setFocus();
        // The content is a function rather than a widget, so a new label can be made for each
        // opening.
        m_presenter.setPanelContent(Panel::about, {[] { return new QLabel("Über"); }});
    }

    QString shownText() const
    {
        // Gives an empty string both when no overlay is open and when its content is not a label.
        auto* label = m_presenter.overlay() ? qobject_cast<QLabel*>(m_presenter.overlay()->scroll()->content()) : nullptr;
        return label ? label->text() : QString();
    }
    ConfirmView* confirmation() const
    {
        return m_presenter.overlay() ? qobject_cast<ConfirmView*>(m_presenter.overlay()->scroll()->content()) : nullptr;
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // ASSERT leaves only this helper, not the calling test; the failure is still recorded.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        quenmar::test::type(QApplication::focusWidget(), key, modifiers);
    }

    QLineEdit* m_tile;
    std::unique_ptr<MainWindowController> m_controller;
    // Declared before the presenter, whose second callback reads it at call time; a test can
    // therefore set a palette after construction. The QPointer turns null if the palette is
    // deleted.
    QPointer<quenmar::ChildPanel> m_palette;
    // Being the last member it is destroyed first, while the controller and the palette pointer
    // its callbacks use still exist.
    SheetPresenter m_presenter{[this] { return m_controller.get(); }, [this] { return m_palette.data(); }};
};

TEST_F(SheetPresenterTest, WhileAPanelIsOpenOnlyTheLatestRequestWaits)
{
    QSignalSpy panelChanges(&m_presenter, &SheetPresenter::openPanelChanged);
    m_presenter.toggle(Panel::about);
    ASSERT_EQ(m_presenter.openPanel(), Panel::about);
    EXPECT_EQ(shownText(), "Über");

    QPointer<QLabel> first = new QLabel("erste");
    m_presenter.present(first);
    // There is one waiting place: "zweite" pushes out "erste", while the open panel stays visible.
    m_presenter.present(new QLabel("zweite"));
    EXPECT_EQ(shownText(), "Über");
    EXPECT_TRUE(m_presenter.hasPending());
    // Deferred deletes normally wait for the event loop, which does not run here, so they are
    // delivered by hand before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the replaced request goes";

    m_presenter.dismiss();
    EXPECT_EQ(shownText(), "zweite");
    EXPECT_FALSE(m_presenter.openPanel());
    // One change for opening the panel and one for closing it; the waiting label that then appears
    // is not a panel and adds none.
    EXPECT_EQ(panelChanges.count(), 2);

    // Toggling the open panel closes it; again opens it afresh.
    m_presenter.dismiss();
    m_presenter.toggle(Panel::about);
    m_presenter.toggle(Panel::about);
    EXPECT_EQ(m_presenter.overlay(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), m_tile);
}

TEST_F(SheetPresenterTest, PlainReturnNeverConfirmsADestructiveQuestion)
{
    for (const bool destructive : {true, false}) {
        int done = 0;
        m_presenter.confirm("Session entfernen?", "", "Entfernen", destructive, false, std::nullopt, [&] { ++done; });
        ASSERT_NE(confirmation(), nullptr);
        // A destructive button shows its shortcut after two spaces. The native spelling differs
        // between platforms, so the expected text is built with QKeySequence instead of being
        // written out.
        EXPECT_EQ(confirmation()->confirmButton()->text(),
                  destructive ? QString("Entfernen  ") + QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return).toString(QKeySequence::NativeText)
                              : QString("Entfernen"));
        press(Qt::Key_Return);
        // For the destructive question plain Return does nothing and the question stays open, so
        // Ctrl+Shift+Return can still answer it. The harmless one is already done and closed here.
        EXPECT_EQ(done, destructive ? 0 : 1);
        if (destructive) {
            press(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(done, 1);
        }
        EXPECT_EQ(m_presenter.overlay(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), m_tile) << "the workspace's tile has the keyboard again";
    }
}

TEST_F(SheetPresenterTest, DontAskHoldsOnlyWhenConfirmed)
{
    using Ask = Settings::Ask;
    m_presenter.confirm("Gruppe schließen?", "Alle Sessions enden.", "Schließen", true, false, Ask::closeGroup, [] {});
    ASSERT_NE(confirmation()->dontAskBox(), nullptr);
    confirmation()->dontAskBox()->setChecked(true);
    // Ticking the box changes the setting at once, before any answer; Escape has to put it back.
    EXPECT_FALSE(Settings::shouldAsk(Ask::closeGroup));
    press(Qt::Key_Escape);
    EXPECT_TRUE(Settings::shouldAsk(Ask::closeGroup));
    EXPECT_EQ(m_presenter.overlay(), nullptr);

    m_presenter.confirm("Gruppe schließen?", "", "Schließen", true, false, Ask::closeGroup, [] {});
    confirmation()->dontAskBox()->setChecked(true);
    // Unticking takes effect at once as well, so the box can go back and forth; what it says on
    // confirming is what stays.
    confirmation()->dontAskBox()->setChecked(false);
    EXPECT_TRUE(Settings::shouldAsk(Ask::closeGroup));
    confirmation()->dontAskBox()->setChecked(true);
    confirmation()->confirmButton()->click();
    EXPECT_FALSE(Settings::shouldAsk(Ask::closeGroup));

    // A second confirmation replaces the first without its cancel running.
    m_presenter.confirm("Stoppen?", "", "Stoppen", true, false, Ask::stopSession, [] {});
    confirmation()->dontAskBox()->setChecked(true);
    m_presenter.confirm("Beenden?", "", "Beenden", true, false, Ask::quit, [] {});
    // Putting the setting back is part of cancelling, and a replaced question is not cancelled, so
    // its ticked box remains in effect.
    EXPECT_FALSE(Settings::shouldAsk(Ask::stopSession));
    EXPECT_EQ(confirmation()->question().title, "Beenden?");
}

TEST_F(SheetPresenterTest, MessagesOnlyAcknowledgeAndPresentingClosesThePalette)
{
    auto* palette = new quenmar::ChildPanel(QSize(300, 200));
    // The window's content becomes the parent and so deletes the palette; m_palette only observes
    // it.
    palette->setParent(m_controller->content());
    palette->show();
    m_palette = palette;

    m_presenter.showMessage("Fertig", "Das Kommandozeilen-Tool liegt bereit.");
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_TRUE(palette->isHidden());
    EXPECT_EQ(confirmation()->cancelButton(), nullptr);
    EXPECT_EQ(confirmation()->dontAskBox(), nullptr);
    EXPECT_EQ(confirmation()->confirmButton()->text(), "OK");
    press(Qt::Key_Escape);
    EXPECT_EQ(m_presenter.overlay(), nullptr);

    // A panel nobody set up yet only beeps and leaves the open overlay.
    m_presenter.showMessage("Hinweis", "");
    auto* shown = m_presenter.overlay();
    m_presenter.toggle(Panel::extensions);
    // Comparing the pointers shows that the same overlay is still there, not an equal one opened
    // again.
    EXPECT_EQ(m_presenter.overlay(), shown);
}

// Whichever way an overlay closes, the keyboard goes back to what had it:
// the tree or a tile. When that is gone, to the tile the workspace has
// focused, and without one to the tree.
class SheetPresenterKeyboard : public quenmar::test::UiTest {};

TEST_F(SheetPresenterKeyboard, GoesBackToWhatHadIt)
{
    auto* tree = new QLineEdit;
    auto* workspace = new QWidget;
    auto* layout = new QVBoxLayout(workspace);
    // A QPointer, because this tile is deleted further down while the presenter may still remember
    // it.
    QPointer<QLineEdit> tile = new QLineEdit;
    auto* otherTile = new QLineEdit;
    layout->addWidget(tile);
    layout->addWidget(otherTile);
    // Stands for the tile the workspace considers focused. The focusTile callback reads it by
    // reference, so assigning it changes the answer of the next call; it is declared before the
    // controller to outlive it.
    QLineEdit* focusedTile = nullptr;
    MainWindowController controller(0, nullptr,
                                    quenmar::MainWindowViews{.sidebar = tree, .workspace = workspace,
                                                             .releaseTerminals = {}, .focusTile = [&] {
                                                                 if (focusedTile)
                                                                     focusedTile->setFocus();
                                                                 // The result says whether a tile took the keyboard;
                                                                 // false lets the presenter fall back to the tree.
                                                                 return focusedTile != nullptr;
                                                             }});
    controller.window()->show();
    QApplication::setActiveWindow(controller.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    SheetPresenter presenter{[&] { return &controller; }, [] { return nullptr; }};
    presenter.setPanelContent(Panel::about, {[] { return new QLabel("Über"); }});

    // Each row names the widget focused beforehand and a way to close the panel. The closers look
    // up the focus widget when they run, not when the table is built, so their key reaches the
    // open panel.
    const struct {
        const char* name;
        QWidget* before;
        std::function<void()> close;
    } cases[] = {
        {"the tree, Escape", tree, [] { quenmar::test::type(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"a tile, the panel's toggle", tile, [&] { presenter.toggle(Panel::about); }},
        {"a tile, Return", tile, [] { quenmar::test::type(QApplication::focusWidget(), Qt::Key_Return); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before->setFocus();
        presenter.toggle(Panel::about);
        ASSERT_NE(presenter.overlay(), nullptr);
        // The focus must have moved into the overlay; otherwise the closing key would go to the
        // widget below, and finding the focus there later would prove nothing.
        ASSERT_TRUE(presenter.overlay()->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == presenter.overlay());
        c.close();
        EXPECT_EQ(presenter.overlay(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), c.before);
    }

    // The tile that had the keyboard went while the panel was open.
    tile->setFocus();
    presenter.toggle(Panel::about);
    // The remembered widget no longer exists, so dismiss() must ask focusTile, which now focuses
    // otherTile and returns true.
    delete tile;
    focusedTile = otherTile;
    presenter.dismiss();
    EXPECT_EQ(QApplication::focusWidget(), otherTile);
    // No tile is focused either.
    otherTile->setFocus();
    presenter.toggle(Panel::about);
    // Hidden, otherTile cannot take the keyboard back although it had it last. With focusedTile
    // null the callback returns false too, which leaves only the tree.
    otherTile->hide();
    focusedTile = nullptr;
    presenter.dismiss();
    EXPECT_EQ(QApplication::focusWidget(), tree);
}

}  // namespace
