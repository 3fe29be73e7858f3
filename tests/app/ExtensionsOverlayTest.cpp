// The extensions overlay in the application: the menu opens it over the
// window, its plain keys reach the list unless a field or a control holds
// the keyboard, and closing it drops a pending confirmation.
#include "ExtensionDelegate.h"

#include "app/MenuCommands.h"
#include "extensions/ExtensionManager.h"
#include "extensionviews/ExtensionsModel.h"
#include "extensionviews/ExtensionRow.h"
#include "extensionviews/ExtensionsView.h"
#include "support/EventLoopWait.h"
#include "support/QtPrint.h"
#include "ui/SheetPresenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace quenmar;
using namespace std::chrono_literals;

namespace {

class ExtensionsOverlay : public test::ExtensionDelegate {
protected:
    ExtensionsOverlay()
    {
        for (const char* name : {"eins", "zwei"}) {
            test::writeFile(catalog / name / "quenmar.json",
                            std::string(R"({"name":")") + name + R"(","version":"1","apiVersion":1})");
            test::writeFile(catalog / name / "init.lua", "quenmar.log('up')\n");
        }
        makeDelegate();
        services->start({{"PATH", "/usr/bin:/bin"}, {"HOME", q(home.home())}});
        window->window()->show();
        QApplication::setActiveWindow(window->window());
    }

    bool press(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        return services->forwardKeyToExtensionsSheet(&event);
    }

    ExtensionsView* view() const
    {
        return delegate->sheets().overlay() ? delegate->sheets().overlay()->findChild<ExtensionsView*>() : nullptr;
    }
};

TEST_F(ExtensionsOverlay, TheMenuOpensItAndPlainKeysReachTheListUnlessAFieldHasThem)
{
    ExtensionsModel* model = services->extensionsModel();
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(press(Qt::Key_L, "l")) << "nothing is open";

    delegate->menuCommands().menuExtensions();
    ASSERT_EQ(delegate->sheets().openPanel(), SheetPresenter::Panel::extensions);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(model->window(), delegate->sheets().overlay());
    delegate->sheets().overlay()->setFocus();

    EXPECT_TRUE(press(Qt::Key_Down, {}));
    EXPECT_EQ(model->selected(), 1);
    EXPECT_TRUE(press(Qt::Key_L, "l"));
    EXPECT_TRUE(model->showLog());
    EXPECT_FALSE(press(Qt::Key_L, "l", Qt::ControlModifier));
    EXPECT_FALSE(press(Qt::Key_X, "x"));

    view()->searchField()->setFocus();
    ASSERT_TRUE(test::waitFor([&] { return view()->searchField()->hasFocus(); }));
    EXPECT_FALSE(press(Qt::Key_L, "l"));
    EXPECT_TRUE(model->showLog());

    // A click on a row ends the typing: the keys reach the list again.
    QTest::mouseClick(view()->row("eins"), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(model->selected(), 0);
    EXPECT_FALSE(view()->searchField()->hasFocus());
    EXPECT_TRUE(press(Qt::Key_Space, " "));
    ASSERT_TRUE(model->confirmEnable());
    delegate->menuCommands().menuExtensions();
    EXPECT_EQ(delegate->sheets().openPanel(), std::nullopt);
    EXPECT_EQ(model->window(), nullptr);
    EXPECT_EQ(model->confirmEnable(), std::nullopt);
    EXPECT_FALSE(press(Qt::Key_L, "l"));
}

}  // namespace
