/*
 * Opens the rename sheet in a shown window, types into it and checks which custom name a session
 * ends up with. The central helper writes one session to a JSON file, loads it into a registry,
 * connects the sheet's callback to that registry and returns the stored result, leaving the number
 * of callbacks in a fixture field. The other tests cover the displayed texts, Escape, a sheet
 * requested while a panel is open, and the names given to a screen reader. Keys are sent only
 * after settle(), because the field gets its focus once the sheet is shown.
 */
#include "sessions/ClaudeCLI.h"
#include "sessions/SessionRegistry.h"
#include "ui/RenameSessionModel.h"
#include "ui/RenameSessionView.h"

#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "SheetHost.h"

#include <QAccessible>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using quenmar::RenameSessionModel;
using quenmar::RenameSessionView;
using quenmar::Session;

namespace {

class RenameSessionTest : public quenmar::test::SheetHostTest {
protected:
    // Builds a session titled "Fehler suchen"; a customName of nullopt means that this automatic
    // title is what is displayed.
    static Session session(std::optional<QString> customName)
    {
        Session made;
        made.id = u"abcd1234"_qs;
        made.cwd = u"/work/quenmar"_qs;
        made.sessionId = u"abcd1234"_qs;
        made.name = u"Fehler suchen"_qs;
        made.customName = std::move(customName);
        return made;
    }

    // Opens the sheet for `original`, replaces the text and saves with
    // Return; the name the registry then holds.
    std::optional<QString> renamedThroughTheSheet(const Session& original, const QString& typed)
    {
        const QString path = QDir::homePath() + u"/sessions.json"_qs;
        quenmar::test::writeFile(path.toStdString(),
                                 QJsonDocument(QJsonArray{original.toJson()}).toJson().toStdString());
        // The registry reads the file at `path`, so it must be written before this line.
        // /bin/false as the command exits with a failure and prints nothing, so no real CLI is
        // involved.
        quenmar::SessionRegistry registry(quenmar::ClaudeCLI(u"/bin/false"_qs, {}), path);
        int renames = 0;
        // The callback refers to locals of this function, so the sheet must be gone before it
        // returns; the overlay check after Return confirms that.
        auto* view = RenameSessionView::present(m_presenter, original, [&](const QString& name) {
            ++renames;
            registry.rename(original.id, name);
        });
        settle();
        EXPECT_EQ(QApplication::focusWidget(), view->nameField());
        // With everything selected, the first typed key replaces the old name. An empty string
        // would send no key at all, hence the Backspace for that case.
        view->nameField()->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(view->nameField(), Qt::Key_Backspace);
        else
            QTest::keyClicks(view->nameField(), typed);
        QTest::keyClick(view->nameField(), Qt::Key_Return);
        EXPECT_EQ(m_presenter.overlay(), nullptr);
        m_renames = renames;
        return registry.sessions().at(0).customName;
    }

    int m_renames = 0;
};

TEST_F(RenameSessionTest, TheSheetShowsTheNameAndTheTitleItFallsBackTo)
{
    auto* view = RenameSessionView::present(m_presenter, session(u"Mein Name"_qs), {});
    ASSERT_EQ(shown<RenameSessionView>(), view);
    EXPECT_EQ(view->nameField()->text(), u"Mein Name"_qs);
    EXPECT_EQ(view->nameField()->placeholderText(), u"Fehler suchen"_qs);
    EXPECT_EQ(view->hintLabel()->text(), u"Leer lassen: wieder der Titel von Claude Code (Fehler suchen)"_qs);
    // Without a custom name the field starts out with the automatic title as its text, not empty.
    EXPECT_EQ(RenameSessionModel(session(std::nullopt)).name(), u"Fehler suchen"_qs);
}

TEST_F(RenameSessionTest, SavingRenamesOnlyWhatTheUserChanged)
{
    // `renames` is the expected number of callbacks: 1 unless a row says otherwise, as the first
    // does with 0.
    struct Case {
        const char* what;
        std::optional<QString> before;
        QString typed;
        std::optional<QString> after;
        int renames = 1;
    };
    const QList<Case> cases{
        {"untouched default title stays automatic", std::nullopt, u"Fehler suchen"_qs, std::nullopt, 0},
        {"a new name is trimmed", std::nullopt, u"  Neu  "_qs, u"Neu"_qs},
        {"emptied clears the custom name", u"Alt"_qs, u""_qs, std::nullopt},
        {"blanks clear the custom name", u"Alt"_qs, u"   "_qs, std::nullopt},
        {"set to the default title becomes custom", u"Alt"_qs, u"Fehler suchen"_qs, u"Fehler suchen"_qs},
    };
    for (const Case& c : cases) {
        // The helper sets m_renames, so it has to run before the count is compared. Clearing a
        // name also counts as one rename: "Alt" with only blanks typed calls back once and leaves
        // nullopt.
        EXPECT_EQ(renamedThroughTheSheet(session(c.before), c.typed), c.after) << c.what;
        EXPECT_EQ(m_renames, c.renames) << c.what;
    }

    EXPECT_EQ(RenameSessionModel::renameFor(session(std::nullopt), u"Fehler suchen"_qs), std::nullopt);
    // One trailing blank already makes the text differ from the title, and renameFor returns it
    // untrimmed. Trimming therefore comes later on the way to the stored name, where "  Neu  "
    // becomes "Neu".
    EXPECT_EQ(RenameSessionModel::renameFor(session(std::nullopt), u"Fehler suchen "_qs), u"Fehler suchen "_qs);
}

TEST_F(RenameSessionTest, EscapeLeavesTheNameAlone)
{
    int renames = 0;
    RenameSessionView::present(m_presenter, session(u"Alt"_qs), [&](const QString&) { ++renames; });
    // The keys below go to whichever widget has the focus, so the sheet must have taken it first.
    settle();
    QTest::keyClicks(QApplication::focusWidget(), u"x"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(m_presenter.overlay(), nullptr);
    EXPECT_EQ(renames, 0);
}

}  // namespace

namespace {

TEST_F(RenameSessionTest, ASheetAskedForWhileAPanelIsOpenComesWhenItCloses)
{
    m_presenter.toggle(quenmar::SheetPresenter::Panel::about);
    ASSERT_EQ(m_presenter.openPanel(), quenmar::SheetPresenter::Panel::about);
    // The view is created and returned at once although the panel still covers it; the same
    // object, not a new one, must appear after the dismissal.
    QPointer<RenameSessionView> view = RenameSessionView::present(m_presenter, session(std::nullopt), {});
    EXPECT_EQ(shown<RenameSessionView>(), nullptr);
    m_presenter.dismiss();
    EXPECT_EQ(shown<RenameSessionView>(), view.data());
}

// A screen reader meets a dialog named by the caption, and a field that says
// what it is for.
TEST_F(RenameSessionTest, TheSheetIsANamedDialogWithALabelledField)
{
    auto* view = RenameSessionView::present(m_presenter, session(std::nullopt), {});
    settle();
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(view->nameField());
    EXPECT_EQ(field->text(QAccessible::Name), u"SESSION UMBENENNEN"_qs);

    QAccessibleInterface* dialog = nullptr;
    // Climbs from the field to the nearest ancestor with the dialog role; if the root is reached
    // without one, `dialog` stays null and the ASSERT stops the test.
    for (QAccessibleInterface* up = field->parent(); up && !dialog; up = up->parent())
        if (up->role() == QAccessible::Dialog)
            dialog = up;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(QAccessible::Name), u"SESSION UMBENENNEN"_qs);
}

}  // namespace
