#pragma once

#include "ui/MainWindowController.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScroll.h"
#include "ui/SheetPresenter.h"

#include "UiFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace quenmar::test {

// A shown main window with a sheet presenter over it, for sheets that are
// opened, typed into and closed as the user does.
class SheetHostTest : public UiTest {
protected:
    SheetHostTest()
    {
        auto* workspace = new QWidget;
        auto* tile = new QLineEdit(workspace);
        workspace->setFocusProxy(tile);
        m_controller = std::make_unique<MainWindowController>(0, nullptr,
                                                              MainWindowViews{.workspace = workspace, .releaseTerminals = {}, .focusTile = {}});
        m_controller->window()->resize(1000, 800);
        m_controller->window()->show();
        QApplication::setActiveWindow(m_controller->window());
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_controller->window()));
    }

    template <class View>
    View* shown() const
    {
        return m_presenter.overlay() ? qobject_cast<View*>(m_presenter.overlay()->scroll()->content()) : nullptr;
    }
    // Lets the sheet take the focus it asks for once shown.
    static void settle() { QTest::qWait(20); }

    std::unique_ptr<MainWindowController> m_controller;
    SheetPresenter m_presenter{[this] { return m_controller.get(); }, [] { return nullptr; }};
};

}  // namespace quenmar::test
