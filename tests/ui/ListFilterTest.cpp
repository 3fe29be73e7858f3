/*
 * Drives a list's search inside an overlay by keyboard: each press goes to whichever widget has
 * the focus, and the overlay's key hook decides whether the filter or the overlay answers it. The
 * fixture builds one live window in which bar and hook share a single filter, and it counts the
 * overlay's cancel and primary calls, so a test can tell which side used up a key. Focus decides
 * most outcomes, so the window has to be active before anything is pressed. Further tests feed the
 * bar directly, switch the interface language, or take the filter away from under its hook.
 */
#include "ui/FilterBar.h"
#include "ui/FilterKeyHook.h"
#include "ui/Localization.h"
#include "ui/ListFilter.h"
#include "ui/OverlayPanel.h"

#include "support/QtPrint.h"
#include "UiFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using quenmar::FilterBar;
using quenmar::FilterKeyHook;
using quenmar::ListFilter;
using quenmar::OverlayPanel;

namespace {

// An overlay with a filtered list: bar, list and the hook behind them.
class ListFilterTest : public quenmar::test::UiTest {
protected:
    ListFilterTest()
    {
        m_host.resize(900, 700);
        m_host.show();
        QApplication::setActiveWindow(&m_host);
        // ASSERT_TRUE returns from the function, which a constructor cannot do with it, so a
        // window that does not become active is only recorded here and the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_host));
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        m_bar = new FilterBar(m_filter, content);
        m_list = new QListWidget(content);
        m_list->addItems({"eins", "zwei", "drei"});
        stack->addWidget(m_bar);
        stack->addWidget(m_list);
        new FilterKeyHook(m_filter, content);
        m_panel = new OverlayPanel(content, OverlayPanel::Placement::centered);
        m_panel->onCancel = [this] { ++m_cancels; };
        m_panel->onPrimary = [this] { ++m_primaries; };
        m_panel->attachTo(&m_host);
        QApplication::processEvents();
        m_list->setFocus();
    }

    void press(Qt::Key key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The receiver is looked up at each press, so when one key moves the focus the next one
        // lands in the new widget.
        quenmar::test::type(QApplication::focusWidget(), key, modifiers, text);
    }

    QWidget m_host;
    // The QPointer turns null when the filter is deleted, which the last test does while bar and
    // hook still stand.
    QPointer<ListFilter> m_filter = new ListFilter;
    FilterBar* m_bar;
    QListWidget* m_list;
    QPointer<OverlayPanel> m_panel;
    int m_cancels = 0;
    int m_primaries = 0;
};

TEST_F(ListFilterTest, SlashOpensReturnLeavesTheFieldEscapeCloses)
{
    ASSERT_TRUE(m_panel->keyHook) << "the hook came into the panel";
    QSignalSpy opened(m_filter.data(), &ListFilter::isOpenChanged);
    // The event carries the text "/" all the same, so it is the modifier and not the text that
    // rules it out.
    press(Qt::Key_Slash, "/", Qt::ControlModifier);
    EXPECT_FALSE(m_filter->isOpen()) << "with a modifier it is no filter key";

    press(Qt::Key_Slash, "/");
    EXPECT_TRUE(m_filter->isOpen());
    EXPECT_FALSE(m_bar->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), m_bar->field());
    EXPECT_TRUE(m_filter->fieldFocused);

    // In the field "/" is typed; Return moves into the list without
    // running the overlay's primary action.
    press(Qt::Key_Slash, "/");
    // The slash that opened the filter was not typed into the field as well, or the query would
    // read "//".
    EXPECT_EQ(m_filter->query(), "/");
    press(Qt::Key_Return, "\r");
    EXPECT_EQ(QApplication::focusWidget(), m_list);
    EXPECT_EQ(m_primaries, 0);
    EXPECT_FALSE(m_filter->fieldFocused);

    // "/" again from the list brings the focus back; the bar stays open.
    press(Qt::Key_Slash, "/");
    // Two of the three slashes asked for the focus: the one that opened the filter and this one.
    // The one typed in the field counted for nothing, and isOpen changed once.
    EXPECT_EQ(m_filter->focusTick(), 2);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), m_bar->field());
    m_list->setFocus();
    press(Qt::Key_Return, "\r");
    EXPECT_EQ(m_primaries, 1) << "with the focus in the list Return is the overlay's";

    // Escape ends the search and leaves the keyboard where the hit led.
    press(Qt::Key_Escape);
    EXPECT_FALSE(m_filter->isOpen());
    EXPECT_EQ(m_filter->query(), "");
    // The first Escape is used up by the open filter; with the filter closed, the second one
    // reaches the overlay.
    EXPECT_EQ(m_cancels, 0);
    EXPECT_EQ(QApplication::focusWidget(), m_list);
    press(Qt::Key_Escape);
    EXPECT_EQ(m_cancels, 1);

    // From the search field, which goes, the keyboard goes to the overlay.
    press(Qt::Key_Slash, "/");
    ASSERT_EQ(QApplication::focusWidget(), m_bar->field());
    press(Qt::Key_Escape);
    EXPECT_FALSE(m_filter->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), m_panel.data());
    EXPECT_EQ(m_cancels, 1);
}

TEST_F(ListFilterTest, HitsShowOnlyWhileTheQueryIsMoreThanBlanks)
{
    m_filter->open();
    // Three blanks make the field's text non-empty, so a mere check for emptiness would wrongly
    // count as a search.
    m_bar->field()->setText("   ");
    EXPECT_FALSE(m_filter->isActive());
    EXPECT_TRUE(m_bar->hitLabel()->isHidden());
    m_bar->field()->setText(" zw ");
    EXPECT_TRUE(m_filter->isActive());
    m_bar->setHits(3);
    EXPECT_FALSE(m_bar->hitLabel()->isHidden());
    EXPECT_EQ(m_bar->hitLabel()->text(), "3 Treffer");
    m_bar->setHits(0);
    // Zero has a wording of its own here, unlike the counted text "%n Treffer", which gives "0
    // Treffer".
    EXPECT_EQ(m_bar->hitLabel()->text(), "Keine Treffer");
}

// The bar stays open across a change of the interface's language; its
// placeholder and its count follow, in the count's own form.
TEST_F(ListFilterTest, TheBarsTextsFollowTheInterfaceLanguage)
{
    using Language = quenmar::Localization::Language;
    m_filter->open();
    m_bar->field()->setText("zw");
    // The count is handed over once, before the language changes, so the bar has to keep the
    // number and build its text anew. One is the telling count: English then needs "match" and not
    // "matches".
    m_bar->setHits(1);
    quenmar::Localization::apply(Language::en);
    QApplication::processEvents();
    EXPECT_EQ(m_bar->field()->placeholderText(), "Filter …");
    EXPECT_EQ(m_bar->hitLabel()->text(), "1 match");
    quenmar::Localization::apply(Language::de);
    QApplication::processEvents();
    EXPECT_EQ(m_bar->field()->placeholderText(), "Filtern …");
    EXPECT_EQ(m_bar->hitLabel()->text(), "1 Treffer");
}

TEST_F(ListFilterTest, AHookLeftBehindOrOutsideAnOverlayDoesNothing)
{
    // The hook stays in the panel without its filter. It has to answer false, which leaves the key
    // to the overlay.
    delete m_filter;
    QKeyEvent slash(QEvent::KeyPress, Qt::Key_Slash, Qt::NoModifier, "/");
    EXPECT_FALSE(m_panel->keyHook(&slash));

    // Locals are destroyed in reverse order, so the plain widget goes before the filter its hook
    // was given.
    ListFilter filter;
    QWidget plain;
    new FilterKeyHook(&filter, &plain);
    plain.show();
    QApplication::processEvents();
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Slash, Qt::NoModifier, "/");
    QApplication::sendEvent(&plain, &again);
    EXPECT_FALSE(filter.isOpen());
}

}  // namespace
