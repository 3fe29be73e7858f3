// The rename and group sheets as the delegate opens and saves them.
#include "SessionKit.h"

#include "model/GroupStore.h"
#include "ui/EditGroupModel.h"
#include "ui/EditGroupView.h"
#include "ui/RenameSessionModel.h"
#include "ui/RenameSessionView.h"

#include "support/QtPrint.h"

#include <QLabel>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Opens the rename and group sheets through the delegate, edits their models in place of typing,
// and presses the primary key to save. Results are then compared in the store, the JSON files and
// the workspace's copies. A sheet has to be open before primary is called, because primary uses
// the overlay without asking whether there is one. For renames the fixture also counts registry
// changes, passing each list on so that the windows still follow.
class Sheets : public SessionKit {
protected:
    // Gives null when no overlay is open, when it has no scroll area, and when it holds another
    // kind of view. A null therefore does not prove that nothing is open; tests that mean this
    // check the overlay itself.
    template <class View>
    View* shown()
    {
        OverlayPanel* overlay = delegate().sheets().overlay();
        return overlay && overlay->scroll() ? qobject_cast<View*>(overlay->scroll()->content()) : nullptr;
    }
    // The panel's primary key.
    void primary() { delegate().sheets().overlay()->onPrimary(); }
    void countChanges()
    {
        // Takes over the registry's change callback. Without the call to applySessionList the
        // workspace would not hear of a rename, and the titles read from it in the test would be
        // stale.
        AppDelegate* app = &started();
        app->sessionRegistry()->setOnChange([this, app](const QList<Session>& sessions) {
            ++changes;
            app->applySessionList(sessions);
        });
    }

    int changes = 0;
};

TEST_F(Sheets, RenamingStoresWhatTheUserMeant)
{
    const QString key = actions().startSession(std::nullopt, qs(project), true, std::nullopt,
                                               "shell-" + SessionActions::newKey());
    const QString automatic = workspace().session(key)->defaultTitle();
    // The writes of the start itself have to be over before changes and file writes are counted,
    // or they would show up in the first case.
    listWritten();
    countChanges();
    WriteCounter sessionWrites(home.dataFolder(), "sessions.json");
    // Reads the record from the file, not from memory, and keeps a missing customName apart from
    // an empty one.
    auto customName = [&]() -> std::optional<QString> {
        const std::optional<QJsonObject> record = stored("sessions.json", key);
        return record && record->contains("customName") ? std::optional(record->value("customName").toString())
                                                          : std::nullopt;
    };

    struct Case {
        const char* name;
        std::optional<QString> typed;  // nothing: saved untouched
        std::optional<QString> stored;
        int writes;
    };
    // The cases run in this order on one session, each starting from the name the one before left
    // behind. "Parser" is stored trimmed, stored again, replaced by the automatic title, and at
    // last removed by a blank name.
    const QList<Case> cases{
        {"untouched, following the automatic title", std::nullopt, std::nullopt, 0},
        {"a name of its own", u"  Parser\n"_qs, u"Parser"_qs, 1},
        {"the same name again is stored again", u"Parser"_qs, u"Parser"_qs, 1},
        {"the automatic title typed over a custom name", automatic, automatic, 1},
        {"blank clears", u"  \n "_qs, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both counters run on through all cases, so only the difference belongs to this one.
        const int changesBefore = changes;
        const int writesBefore = sessionWrites.count();
        actions().renameSession(key);
        RenameSessionView* view = shown<RenameSessionView>();
        ASSERT_NE(view, nullptr);
        // The field opens filled with the current title, even an automatic one. Saving it
        // untouched must not turn that title into a custom name, which is the first case.
        EXPECT_EQ(view->model().name(), workspace().session(key)->title());
        if (c.typed)
            view->model().setName(*c.typed);
        primary();
        EXPECT_EQ(delegate().sheets().overlay(), nullptr);
        // A stored rename is exactly one change and one write, even when the name is the same as
        // before; an untouched save is neither.
        EXPECT_EQ(changes - changesBefore, c.writes);
        EXPECT_EQ(customName(), c.stored);
        EXPECT_EQ(sessionWrites.count() - writesBefore, c.writes);
    }

    // A key without a session opens no sheet.
    actions().renameSession(u"nobody"_qs);
    EXPECT_EQ(delegate().sheets().overlay(), nullptr);
}

TEST_F(Sheets, ARenameAskedDuringTheStatisticsPanelShowsAfterIt)
{
    const QString key = actions().startSession(std::nullopt, qs(project), true, std::nullopt,
                                               "shell-" + SessionActions::newKey());
    SheetPresenter& sheets = delegate().sheets();
    // The panel's content is a plain label, so shown finds no rename view as long as the panel is
    // open.
    sheets.setPanelContent(SheetPresenter::Panel::stats, {[] { return new QLabel(u"Statistik"_qs); }});
    sheets.toggle(SheetPresenter::Panel::stats);
    actions().renameSession(key);
    EXPECT_EQ(shown<RenameSessionView>(), nullptr);
    // The second toggle closes the panel, and the rename asked for in the meantime then opens
    // without being asked for again.
    sheets.toggle(SheetPresenter::Panel::stats);
    EXPECT_NE(shown<RenameSessionView>(), nullptr);
}

TEST_F(Sheets, TheGroupSheetSavesIntoTheStoreAndTheTree)
{
    const std::filesystem::path other = home.home() / "work" / "other";
    std::filesystem::create_directories(other);
    // Both groups have no sessions and are marked as favourites, which keeps empty groups from
    // disappearing. The file is written before the delegate starts, so the store begins with them.
    writeGroups({Group{"g", "project", "#a6e3a1", qs(project), {}, true, std::nullopt},
                 Group{"h", "Andere", "#89b4fa", qs(home.home()), {}, true, std::nullopt}});
    started();

    actions().showEditGroup(u"nobody"_qs);
    EXPECT_EQ(delegate().sheets().overlay(), nullptr);

    actions().showEditGroup(u"g"_qs);
    EditGroupView* view = shown<EditGroupView>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->model().isNew());
    // The edited group is left out of the others: of g and h only h remains.
    ASSERT_EQ(view->model().others().size(), 1);
    EXPECT_EQ(view->model().others().first().id, "h");
    view->model().setFolder(qs(other));
    primary();
    EXPECT_EQ(delegate().sheets().overlay(), nullptr);
    const std::optional<Group> saved = delegate().store().groupWithId("g");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->cwd, qs(other));
    // The name followed the folder, since it was the folder's name.
    EXPECT_EQ(saved->name, "other");
    // The file holds the new folder too, and g is still the first entry after the edit.
    EXPECT_EQ(items("groups.json").at(0).toObject().value("cwd").toString(), qs(other));
    // The windows' copies follow at once.
    EXPECT_EQ(workspace().groups, delegate().store().groups());

    // A group removed while its sheet is open is not brought back.
    actions().showEditGroup(u"h"_qs);
    ASSERT_NE(shown<EditGroupView>(), nullptr);
    // The sheet still holds its own model of h at this point, so saving has to notice that the
    // store no longer knows the group.
    delegate().store().removeGroup("h");
    primary();
    EXPECT_FALSE(delegate().store().groupWithId("h"));
    EXPECT_EQ(workspace().groups, delegate().store().groups());
}

TEST_F(Sheets, ANewEmptyGroupIsAddedOnSave)
{
    started();
    delegate().menuCommands().newEmptyGroup();
    EditGroupView* view = shown<EditGroupView>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->model().isNew());
    // The name is set before the folder. As "Neu" is not a folder's name, choosing the folder
    // leaves it alone, unlike in the test above.
    view->model().setName(u"Neu"_qs);
    view->model().setFolder(qs(project));
    primary();
    ASSERT_EQ(delegate().store().groups().size(), 1);
    EXPECT_EQ(delegate().store().groups().first().name, "Neu");
    EXPECT_EQ(delegate().store().groups().first().cwd, qs(project));
    EXPECT_EQ(items("groups.json").size(), 1);
}

}  // namespace
