/*
 * Checks the help overlay from its row data up to the drawn window. The row tests read
 * AboutView::sections() without opening a view and watch it follow the saved hotkeys and the
 * static menuKey callback. The view tests build a real main window, toggle the overlay through a
 * SheetPresenter and drive its filter by direct calls or simulated keys. Because menuKey is
 * static, a test that sets it puts it back to null at the end.
 */
#include "model/Hotkey.h"
#include "model/HotkeyAction.h"
#include "ui/AboutView.h"
#include "ui/CapsLabel.h"
#include "ui/FilterBar.h"
#include "ui/ListFilter.h"
#include "ui/MainWindowController.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScroll.h"
#include "ui/SheetPresenter.h"

#include "support/QtPrint.h"
#include "UiFixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

using quenmar::AboutView;
using quenmar::HelpRow;
using quenmar::HelpSection;
using quenmar::Hotkey;
using quenmar::HotkeyAction;
using quenmar::MainWindowController;
using quenmar::SheetPresenter;
using Panel = quenmar::SheetPresenter::Panel;

namespace {

// Reduces the sections to their row counts in order, so one comparison such as {13, 14, 20, 10}
// catches a lost row, an extra row or a changed section order.
QList<qsizetype> rowCounts(const QList<HelpSection>& sections)
{
    QList<qsizetype> counts;
    for (const HelpSection& section : sections)
        counts.append(section.rows.size());
    return counts;
}

QStringList titles(const QList<HelpSection>& sections)
{
    QStringList result;
    for (const HelpSection& section : sections)
        result.append(section.title);
    return result;
}

// Asks for fresh sections on each call, so a result reflects the bindings at that moment. The text
// must match exactly, and callers using -> rely on the row being there.
std::optional<HelpRow> rowWithText(const QString& text)
{
    for (const HelpSection& section : AboutView::sections()) {
        for (const HelpRow& row : section.rows) {
            if (row.text == text)
                return row;
        }
    }
    return std::nullopt;
}

// Loads the full set of bindings, blanks the given actions with a default Hotkey and saves the
// whole set, so other actions keep their keys and repeated calls add up.
void unbind(std::initializer_list<HotkeyAction> actions)
{
    auto bindings = Hotkey::currentBindings();
    for (const HotkeyAction action : actions)
        bindings[action] = Hotkey{};
    Hotkey::saveBindings(bindings);
}

const QString arrowsText = QStringLiteral("Fokus bewegen · im Stack auf- und zuklappen");

using AboutRowsTest = quenmar::test::UiTest;

TEST_F(AboutRowsTest, SectionsFollowTheBindings)
{
    EXPECT_EQ(rowCounts(AboutView::sections()), (QList<qsizetype>{13, 14, 20, 10}));
    // One row stands for four actions and joins their keys with spaces, in the order left, right,
    // up, down.
    EXPECT_EQ(rowWithText(arrowsText)->key, QStringLiteral("Alt+Left Alt+Right Alt+Up Alt+Down"));
    EXPECT_EQ(rowWithText(QStringLiteral("Kachel 1–9 fokussieren"))->key, QStringLiteral("Alt+1 … Alt+9"));
    EXPECT_EQ(rowWithText(QStringLiteral("diese Hilfe"))->key, HotkeyAction(HotkeyAction::showHelp).hotkey());

    // Losing one of four keys shortens the label but keeps the row, so the counts do not move.
    unbind({HotkeyAction::focusUp});
    EXPECT_EQ(rowWithText(arrowsText)->key, QStringLiteral("Alt+Left Alt+Right Alt+Down"));
    EXPECT_EQ(rowCounts(AboutView::sections()), (QList<qsizetype>{13, 14, 20, 10}));
    // focusUp is still unbound from before, so now all four are without a key. The row disappears
    // and the second section drops from 14 rows to 13.
    unbind({HotkeyAction::focusLeft, HotkeyAction::focusRight, HotkeyAction::focusDown});
    EXPECT_FALSE(rowWithText(arrowsText));
    EXPECT_EQ(rowCounts(AboutView::sections()), (QList<qsizetype>{13, 13, 20, 10}));
}

TEST_F(AboutRowsTest, EveryKeyIsNamedTheWayThisSystemNamesIt)
{
    for (const HelpSection& section : AboutView::sections()) {
        for (const HelpRow& row : section.rows) {
            // These are macOS key symbols and names, which must appear in neither the key nor the
            // text.
            for (const QString& word : {u"⌘"_qs, u"⌥"_qs, u"⌃"_qs, u"⇧"_qs, u"Finder"_qs, u"Dock"_qs}) {
                EXPECT_FALSE(row.key.contains(word)) << row.key.toStdString();
                EXPECT_FALSE(row.text.contains(word)) << row.text.toStdString();
            }
        }
    }
    EXPECT_EQ(rowWithText(QStringLiteral("Session dazu oder weg"))->key, QStringLiteral("Ctrl Klick"));
    EXPECT_EQ(rowWithText(QStringLiteral("Terminal-Schrift aller Sessions größer/kleiner"))->key,
              QStringLiteral("Ctrl+Shift Mausrad"));
    EXPECT_TRUE(rowWithText(QStringLiteral("Scrollen: Spalten verschieben (Maus: Alt + Rad), der Fokus rückt von "
                                           "selbst ins Bild")));

    // The menu's owner names the keys; an item without one shows none, and
    // without an owner no row names a menu key.
    EXPECT_EQ(rowWithText(QStringLiteral("alle Sessions, nochmal: zurück"))->key, QString());
    // Returns no key for one action and a recognisable "<action>" for the others, so the checks
    // can tell where each key ends up.
    AboutView::menuKey = [](const QString& action) -> std::optional<QString> {
        if (action == u"menuSelectEverything")
            return std::nullopt;
        return QStringLiteral("<%1>").arg(action);
    };
    EXPECT_EQ(rowWithText(QStringLiteral("alle Sessions, nochmal: zurück"))->key, QString());
    // A menu key can also stand inside the text: findNext is filled into the sentence, findShow
    // into the key column. The lookup therefore has to include "<findNext>".
    EXPECT_EQ(rowWithText(QStringLiteral("Im Terminal suchen, <findNext> weiter"))->key, QStringLiteral("<findShow>"));
    AboutView::menuKey = nullptr;
}

class AboutViewTest : public quenmar::test::UiTest {
protected:
    AboutViewTest()
    {
        auto* workspace = new QWidget;
        m_tile = new QLineEdit(workspace);
        // Giving focus to the workspace passes it on to the line edit, which stands in for a tile.
        workspace->setFocusProxy(m_tile);
        m_controller = std::make_unique<MainWindowController>(
            0, nullptr, quenmar::MainWindowViews{.workspace = workspace, .releaseTerminals = {}, .focusTile = {}});
        m_controller->window()->resize(1100, 900);
        m_controller->window()->show();
        // Key presses are sent to QApplication::focusWidget(), which is null unless a window of
        // the application is active, so the constructor waits for activation.
        QApplication::setActiveWindow(m_controller->window());
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_controller->window()));
    }

    // This toggles, so it opens the overlay only when none is showing; a second call needs a
    // dismiss() first. Events are processed before the view is looked up.
    AboutView* open()
    {
        m_presenter.toggle(Panel::about);
        QApplication::processEvents();
        return view();
    }
    AboutView* view() const
    {
        // Gives null both when no overlay is open and when its content is some other view.
        return m_presenter.overlay() ? qobject_cast<AboutView*>(m_presenter.overlay()->scroll()->content()) : nullptr;
    }
    // The key goes to whatever holds the focus now, so a sequence of presses also tests where each
    // step leaves the focus.
    void press(Qt::Key key, const QString& text = {})
    {
        quenmar::test::type(QApplication::focusWidget(), key, Qt::NoModifier, text);
        QApplication::processEvents();
    }
    void search(AboutView& about, const QString& query)
    {
        about.filter().open();
        about.filter().setQuery(query);
    }
    // The gaps above the section titles as drawn, top to bottom.
    static QList<int> titleGaps(const AboutView& about)
    {
        QList<int> gaps;
        // The title's position is mapped into the sections view and the top of its parent is taken
        // off, which leaves the space inside the section above the title.
        for (const auto* title : about.sectionsView().findChildren<quenmar::CapsLabel*>())
            gaps.append(title->mapTo(&about.sectionsView(), QPoint()).y() - title->parentWidget()->y());
        return gaps;
    }
    void saveShot(const QString& name)
    {
        QTest::qWait(20);
        const QDir folder(QStringLiteral(QUENMAR_SCREENSHOT_DIR));
        // Creates the folder itself when it is missing. A failed ASSERT leaves only this helper,
        // and the calling test goes on.
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        ASSERT_TRUE(m_controller->window()->grab().save(folder.filePath(name)));
    }

    QLineEdit* m_tile;
    std::unique_ptr<MainWindowController> m_controller;
    // Declared after the controller and so destroyed before it. The lambda reads m_controller when
    // called, not when the presenter is built.
    SheetPresenter m_presenter{[this] { return m_controller.get(); }, [] { return nullptr; }};
};

TEST_F(AboutViewTest, TheFilterNarrowsBySectionOrByRow)
{
    AboutView* about = open();
    ASSERT_NE(about, nullptr) << "the presenter shows the about overlay";
    EXPECT_EQ(m_presenter.openPanel(), Panel::about);
    EXPECT_EQ(titleGaps(*about), (QList<int>{0, 12, 12, 12}));

    search(*about, QStringLiteral("navigation"));
    // A match on the section's title keeps the section whole, so all 14 rows count as hits.
    EXPECT_EQ(about->shownSections(), QList<HelpSection>{AboutView::sections()[1]});
    EXPECT_EQ(about->filterBar().hits(), 14);
    EXPECT_EQ(titleGaps(*about), QList<int>{0}) << "the first shown section has no gap, whichever it is";

    // Extra spaces and upper case do not matter, and both words are required. They may be split
    // between key and text, which is why the check joins the two.
    search(*about, QStringLiteral("  gruppe   MENÜ "));
    const QList<HelpSection> both = about->shownSections();
    EXPECT_FALSE(both.isEmpty());
    for (const HelpSection& section : both) {
        for (const HelpRow& row : section.rows) {
            const QString joined = (row.key + u' ' + row.text).toLower();
            EXPECT_TRUE(joined.contains(u"gruppe") && joined.contains(u"menü")) << joined.toStdString();
        }
    }

    search(*about, QStringLiteral("offnen"));
    // value(0) yields an empty default when nothing is shown, so a failed search is reported as a
    // mismatch and not as an out-of-range access.
    EXPECT_EQ(titles(about->shownSections()).value(0), QStringLiteral("Sessions öffnen"));
    EXPECT_EQ(about->shownSections().value(0).rows.size(), 13) << "a plain o finds ö: the whole section";

    search(*about, QStringLiteral("zzz nichts"));
    EXPECT_TRUE(about->shownSections().isEmpty());
    EXPECT_EQ(about->filterBar().hitText(), QStringLiteral("Keine Treffer"));
    EXPECT_TRUE(about->sectionsView().findChildren<QLabel*>().isEmpty());
    EXPECT_EQ(about->footerText(), QStringLiteral("Esc beendet die Suche"));

    // The last query matched nothing, and it is not cleared by hand here: closing the filter alone
    // has to bring back all four sections and the normal footer.
    about->filter().setOpen(false);
    EXPECT_EQ(rowCounts(about->shownSections()), (QList<qsizetype>{13, 14, 20, 10})) << "a closed filter shows all";
    EXPECT_EQ(about->footerText(), QStringLiteral("/ sucht · ") + HotkeyAction(HotkeyAction::showHelp).closeHint());
}

TEST_F(AboutViewTest, SlashOpensTheFilterAndEscapeClosesItBeforeTheOverlay)
{
    AboutView* about = open();
    ASSERT_NE(about, nullptr);
    // Focus starts on the view, so the slash arrives there as a command and not as text in the
    // filter field.
    about->setFocus();
    press(Qt::Key_Slash, QStringLiteral("/"));
    ASSERT_TRUE(about->filter().isOpen());
    EXPECT_EQ(QApplication::focusWidget(), about->filterBar().field());
    QTest::keyClicks(about->filterBar().field(), QStringLiteral("sidebar"));
    EXPECT_EQ(about->filter().query(), QStringLiteral("sidebar"));
    // The field has the focus here. Closing the filter must also clear the query and leave the
    // focus where the second Escape still reaches the overlay.
    press(Qt::Key_Escape);
    EXPECT_FALSE(about->filter().isOpen());
    EXPECT_EQ(about->filter().query(), QString());
    ASSERT_EQ(view(), about) << "the first Escape only closes the filter";
    press(Qt::Key_Escape);
    EXPECT_EQ(m_presenter.overlay(), nullptr);
    EXPECT_FALSE(m_presenter.openPanel());
}

// A row without a key shows a dash, and the key column is as wide as its
// longest label, so a gesture's name does not break over two lines.
TEST_F(AboutViewTest, TheKeyColumnShowsADashAndFitsItsLongestLabel)
{
    const QString longKey = QStringLiteral("Right-click in the tree");
    // Set before open(), so the rows are built with the long key and with one action that has
    // none.
    AboutView::menuKey = [longKey](const QString& action) -> std::optional<QString> {
        if (action == u"menuSelectEverything")
            return std::nullopt;
        if (action == u"findShow")
            return longKey;
        return QStringLiteral("<%1>").arg(action);
    };
    AboutView* about = open();
    ASSERT_NE(about, nullptr);
    QStringList keys;
    for (const QLabel* label : about->sectionsView().findChildren<QLabel*>()) {
        // Right alignment is how key labels are told apart from the labels holding the texts.
        if (!(label->alignment() & Qt::AlignRight))
            continue;
        keys.append(label->text());
        if (label->text() != longKey)
            continue;
        // The text must fit the label's width and the label must stay below two line heights;
        // together these show that the long key is not wrapped.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << "one line";
        EXPECT_GE(about->sectionsView().width() - label->width(), 300) << "the texts keep most of the width";
    }
    EXPECT_TRUE(keys.contains(QStringLiteral("\u2013"))) << "the row without a key";
    EXPECT_TRUE(keys.contains(longKey));
    // The dash replaces the empty key, so no label in the key column may be blank.
    EXPECT_FALSE(keys.contains(QString()));
    AboutView::menuKey = nullptr;
}

TEST_F(AboutViewTest, LookAtIt)
{
    for (const auto& [theme, name] : {std::pair{u"instrument-light"_qs, u"about-light.png"_qs},
                                      std::pair{u"instrument-dark"_qs, u"about-dark.png"_qs}}) {
        applyLook(theme, 1.25);
        ASSERT_NE(open(), nullptr);
        saveShot(name);
        // Without closing here, the next open() would toggle the overlay away and return null.
        m_presenter.dismiss();
    }
    AboutView* about = open();
    ASSERT_NE(about, nullptr);
    search(*about, QStringLiteral("gruppe"));
    // Filtering rebuilds the layout over some event loop turns, so the test waits up to five
    // seconds for a real height before it takes the picture and collects the labels.
    EXPECT_TRUE(QTest::qWaitFor([&] { return about->sectionsView().height() > 100; }, 5000));
    saveShot(u"about-filtered.png"_qs);
    const auto rows = about->sectionsView().findChildren<QLabel*>();
    ASSERT_FALSE(rows.isEmpty());
    for (const QLabel* label : rows)
        EXPECT_TRUE(label->isVisible()) << label->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows.last()->height() > 0; }, 5000));
}

}  // namespace
