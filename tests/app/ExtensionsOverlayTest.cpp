// The extensions overlay in the application: the menu opens it over the
// window, its plain keys reach the list unless a field or a control holds
// the keyboard, and closing it drops a pending confirmation.
#include "ExtensionDelegate.h"

#include "app/MenuCommands.h"
#include "extensions/ExtensionManager.h"
#include "extensionviews/ChoiceMenu.h"
#include "extensionviews/ExtensionDetail.h"
#include "extensionviews/ExtensionsModel.h"
#include "extensionviews/ExtensionRow.h"
#include "extensionviews/ExtensionsView.h"
#include "extensionviews/SettingField.h"
#include "support/EventLoopWait.h"
#include "support/OpenMenu.h"
#include "support/QtPrint.h"
#include "ui/InstrumentKeyStyle.h"
#include "ui/SheetPresenter.h"
#include "ui/ToggleSwitch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace quenmar;
using namespace std::chrono_literals;

namespace {

// "eins" is row 0 and has two settings, "zwei" is row 1 and has none. Both start switched off, so
// switching one on brings the first-time question.
class ExtensionsOverlay : public test::ExtensionDelegate {
protected:
    ExtensionsOverlay()
    {
        // "eins" declares a choice and a number.
        const std::string settings =
            R"json(,"settings":[{"key":"mode","type":"choice","label":"Modus","options":[{"value":"a","label":"A"},)json"
            R"json({"value":"b","label":"B"}]},{"key":"interval","type":"number","label":"Intervall (Sekunden)"}])json";
        for (const char* name : {"eins", "zwei"}) {
            // The settings text begins with a comma so that it can follow "apiVersion" directly;
            // "zwei" gets the closing brace there instead. The name is turned into a std::string
            // because comparing two char pointers would compare addresses.
            test::writeFile(catalog / name / "quenmar.json",
                            std::string(R"({"name":")") + name + R"(","version":"1","apiVersion":1)" +
                                (name == std::string("eins") ? settings : "") + "}");
            test::writeFile(catalog / name / "init.lua", "quenmar.log('up')\n");
        }
        makeDelegate();
        services->start({{"PATH", "/usr/bin:/bin"}, {"HOME", q(home.home())}});
        window->window()->show();
        // Qt gives keyboard focus only to widgets in the active window, and both tests check who
        // has it.
        QApplication::setActiveWindow(window->window());
    }

    // Hands the key straight to the services, past Qt's own delivery. The result tells whether the
    // overlay used it; false leaves the key to others.
    bool press(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        return services->forwardKeyToExtensionsSheet(&event);
    }

    // Looked up on each call, so a closed overlay gives null and not a stale pointer.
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

    // The tree has the keyboard before, and again after.
    window->sidebar()->setFocus();
    // The last focus check below means something only if the sidebar really had the keyboard
    // first.
    ASSERT_EQ(QApplication::focusWidget(), window->sidebar());
    delegate->menuCommands().menuExtensions();
    ASSERT_EQ(delegate->sheets().openPanel(), SheetPresenter::Panel::extensions);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(model->window(), delegate->sheets().overlay());
    delegate->sheets().overlay()->setFocus();

    EXPECT_TRUE(press(Qt::Key_Down, {}));
    EXPECT_EQ(model->selected(), 1);
    EXPECT_TRUE(press(Qt::Key_L, "l"));
    EXPECT_TRUE(model->showLog());
    // With Ctrl held the key is no plain key, and X has no meaning for the list: both are passed
    // on.
    EXPECT_FALSE(press(Qt::Key_L, "l", Qt::ControlModifier));
    EXPECT_FALSE(press(Qt::Key_X, "x"));

    view()->searchField()->setFocus();
    ASSERT_TRUE(test::waitFor([&] { return view()->searchField()->hasFocus(); }));
    EXPECT_FALSE(press(Qt::Key_L, "l"));
    // Still on from the L above; had the list taken this one too, the log would be off again.
    EXPECT_TRUE(model->showLog());

    // A click on a row ends the typing: the keys reach the list again.
    QTest::mouseClick(view()->row("eins"), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(model->selected(), 0);
    EXPECT_FALSE(view()->searchField()->hasFocus());
    EXPECT_TRUE(press(Qt::Key_Space, " "));
    // Space does not switch "eins" on but leaves a question pending, which the closing below has
    // to drop.
    ASSERT_TRUE(model->confirmEnable());
    // The same menu command closes the overlay when it is already open.
    delegate->menuCommands().menuExtensions();
    EXPECT_EQ(delegate->sheets().openPanel(), std::nullopt);
    EXPECT_EQ(model->window(), nullptr);
    EXPECT_EQ(model->confirmEnable(), std::nullopt);
    EXPECT_EQ(QApplication::focusWidget(), window->sidebar());
    EXPECT_FALSE(press(Qt::Key_L, "l"));
}

// On Linux a click would give the clicked control the keyboard; here it
// stays with the overlay, the list's keys still reach the list, and none of
// them moves into a setting field. A key moved to with Tab keeps Space.
TEST_F(ExtensionsOverlay, KeysReachTheListAfterAClickOnAnyKindOfControl)
{
    ExtensionsModel* model = services->extensionsModel();
    delegate->menuCommands().menuExtensions();
    ASSERT_NE(view(), nullptr);
    ASSERT_TRUE(test::waitFor([&] { return view()->detail() && view()->detail()->control("interval"); }));
    // Goes to whichever widget has the keyboard, as a typed key would, so a wrong focus shows up
    // as a wrong effect.
    auto key = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
    };
    auto interval = [&] {
        auto* field = qobject_cast<QLineEdit*>(view()->detail()->control("interval"));
        // "?" makes the later comparison fail when the control is no line edit, without reading
        // through a null pointer.
        return field ? field->text() : QStringLiteral("?");
    };
    struct Case {
        const char* name;
        // A function and not a pointer, because the confirmation's key exists only after the first
        // case's click has brought the question.
        std::function<QWidget*()> control;
        std::function<void()> menu;  // acts on a menu the click opens
        bool asks = false;           // the click brings the first-time question
    };
    // The order matters: the first case leaves its question open and the second clicks the answer
    // in it.
    const Case cases[] = {
        {"the row switch", [&] { return view()->row("zwei")->toggle(); }, {}, true},
        {"the confirmation's Einschalten",
         [&] { return view()->confirmation() ? view()->confirmation()->findChild<InstrumentKeyStyle*>() : nullptr; },
         {}},
        {"a detail key", [&] { return view()->detail()->logButton(); }, {}},
        {"a choice menu", [&] { return view()->detail()->control("mode"); },
         [] { test::whenMenuOpens([](QMenu* menu) { menu->actions().first()->trigger(); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = c.control();
        ASSERT_NE(control, nullptr);
        // Set up before the click, since it is the click that opens the menu.
        if (c.menu)
            c.menu();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        QCoreApplication::processEvents();
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_NE(QApplication::focusWidget(), control);
        if (c.asks) {
            // The question takes the keyboard, on the answer that changes
            // nothing; Shift+Tab reaches the other.
            ASSERT_NE(view()->confirmation(), nullptr);
            const QList<InstrumentKeyStyle*> answers = view()->confirmation()->findChildren<InstrumentKeyStyle*>();
            ASSERT_EQ(answers.size(), 2);
            EXPECT_EQ(QApplication::focusWidget(), answers[1]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), answers[0]);
            // The question has the keyboard now, so the list's keys are not tried until the next
            // case has answered it.
            continue;
        }

        // Each key is undone again: L twice, and Down then Up from row 0 or Up then Down from row
        // 1. The next case so finds the same log state and selection.
        const int selected = model->selected();
        const bool log = model->showLog();
        key(Qt::Key_L);
        EXPECT_NE(model->showLog(), log);
        key(Qt::Key_L);
        key(selected == 0 ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_NE(model->selected(), selected);
        key(selected == 0 ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(model->selected(), selected);
        // Only "eins" has an "interval" control. The selection has just moved away and back, so
        // the detail may need a moment to show it again.
        ASSERT_TRUE(test::waitFor([&] { return view()->detail() && view()->detail()->control("interval"); }));
        EXPECT_EQ(interval(), "");
        // The number field is a line edit; with the keyboard in it, the letters would be typed and
        // not reach the list.
        EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    }

    // Space flips the log through the focused key, then L flips it back through the list, so the
    // last check expects the starting value.
    InstrumentKeyStyle* logKey = view()->detail()->logButton();
    logKey->setFocus(Qt::TabFocusReason);
    const bool log = model->showLog();
    key(Qt::Key_Space);
    EXPECT_NE(model->showLog(), log) << "Space pressed the key";
    key(Qt::Key_L);
    EXPECT_EQ(model->showLog(), log) << "L reached the list";
}

}  // namespace
