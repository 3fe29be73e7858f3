// Offering a missing folder inside home, arming it with the first Return,
// creating it with the second; where the new folder's parent is found.
#include "NewSessionKit.h"

#include "support/QtPrint.h"

#include <QFileInfo>

using namespace quenmar;
using namespace quenmar::test;

namespace {

class NewSessionCreate : public NewSessionKit {};

TEST_F(NewSessionCreate, ATypedMissingFolderIsOfferedFirstArmedThenCreated)
{
    make(u"code"_qs);
    const QString target = home() + u"/code/newapp"_qs;
    NewSessionModel& sheet = model();
    sheet.setQuery(u"~/code/newapp"_qs);
    ASSERT_EQ(sheet.createTarget(), target);
    ASSERT_FALSE(sheet.candidates().isEmpty());
    const NewSessionModel::Candidate& row = sheet.candidates().first();
    EXPECT_TRUE(row.isCreate);
    EXPECT_EQ(row.path, target);
    EXPECT_EQ(row.tag, u"neu");
    EXPECT_EQ(sheet.selected(), 0);

    sheet.submit();
    EXPECT_EQ(sheet.confirmPath(), target);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(started.isEmpty());
    sheet.submit();
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(started, QList<Started>({{target, std::nullopt}}));
    EXPECT_FALSE(sheet.confirmPath());
    EXPECT_EQ(beeps, 0);
}

TEST_F(NewSessionCreate, WhereAFolderMayBeCreated)
{
    make(u"code"_qs);
    make(u"Desktop"_qs);
    make(u"dev"_qs);
    QFile file(home() + u"/notes.txt"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString start = home() + u"/code/"_qs;
    struct Case {
        QString typed;
        std::optional<QString> target;  // below home
    };
    const QList<Case> cases{
        {u"newapp"_qs, u"/code/newapp"_qs},
        {u"~/de/newapp"_qs, u"/Desktop/newapp"_qs},
        {u"~/zz/newapp"_qs, u"/zz/newapp"_qs},
        {u"new app"_qs, std::nullopt},
        {u"/tmp/x"_qs, std::nullopt},
        {u"~/../x"_qs, std::nullopt},
        {u"~/./x"_qs, std::nullopt},
        {u"~/notes.txt"_qs, std::nullopt},
        {u"~/code"_qs, std::nullopt},
        {u"~"_qs, std::nullopt},
        {u"~/"_qs, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const std::optional<QString> expected = c.target ? std::optional(home() + *c.target) : std::nullopt;
        EXPECT_EQ(FolderIndex::newFolderTarget(c.typed, start, home()), expected);
    }
    // A home that is a prefix of another folder's name does not hold it.
    EXPECT_FALSE(FolderIndex::newFolderTarget(home() + u"x/app"_qs, start, home()));
    // A start folder outside home offers no bare name.
    EXPECT_FALSE(FolderIndex::newFolderTarget(u"newapp"_qs, u"/tmp"_qs, home()));

    // The parent the user shortened or typed.
    EXPECT_EQ(FolderIndex::resolveParent(u"/a"_qs, start, home()), u"/"_qs);
    EXPECT_EQ(FolderIndex::resolveParent(home() + u"/dev/x"_qs, start, home()), home() + u"/dev"_qs);
    EXPECT_EQ(FolderIndex::resolveParent(u"sub/x"_qs, start, home()), home() + u"/code/sub"_qs);
    EXPECT_EQ(FolderIndex::resolveParent(u"co/x"_qs, start, home()), home() + u"/code"_qs);
}

TEST_F(NewSessionCreate, AMissingParentIsCreatedWithTheFolder)
{
    NewSessionModel& sheet = model();
    sheet.setQuery(u"~/de/newapp"_qs);
    ASSERT_EQ(sheet.createTarget(), home() + u"/de/newapp"_qs);
    sheet.submit();
    sheet.submit();
    EXPECT_TRUE(QFileInfo(home() + u"/de/newapp"_qs).isDir());
    EXPECT_EQ(started.size(), 1);
}

TEST_F(NewSessionCreate, ALookAlikeFolderPutsTheRowLastAndAKeyDisarms)
{
    const QString old = make(u"code/newapp-old"_qs);
    writeUses({{old, 1, 60}});
    NewSessionModel& sheet = model({.startFolder = home() + u"/code/"_qs});
    sheet.setQuery(u"newapp"_qs);
    ASSERT_EQ(sheet.candidates().size(), 2);
    EXPECT_EQ(sheet.candidates().first().path, old);
    EXPECT_TRUE(sheet.candidates().last().isCreate);

    // Return starts the listed folder; the create row arms only when chosen.
    sheet.moveSelection(1);
    sheet.submit();
    EXPECT_EQ(sheet.confirmPath(), home() + u"/code/newapp"_qs);
    sheet.setQuery(u"newapp2"_qs);
    EXPECT_FALSE(sheet.confirmPath());
    EXPECT_TRUE(sheet.candidates().first().isCreate);
    // The same text again keeps the arming; a search keeps it too.
    sheet.submit();
    sheet.setQuery(u"newapp2"_qs);
    sheet.search();
    EXPECT_EQ(sheet.confirmPath(), home() + u"/code/newapp2"_qs);
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(NewSessionCreate, AFailedCreationShowsTheReasonInWordsAndReturnRetries)
{
    QFile file(home() + u"/notes.txt"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    NewSessionModel& sheet = model();
    // A file stands where the parent folder would go: refused whoever runs.
    sheet.setQuery(u"~/notes.txt/newapp"_qs);
    ASSERT_EQ(sheet.createTarget(), home() + u"/notes.txt/newapp"_qs);
    sheet.submit();
    sheet.submit();
    ASSERT_TRUE(sheet.createError());
    EXPECT_EQ(*sheet.createError(), "ein Teil des Pfads ist kein Ordner");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(sheet.confirmPath(), home() + u"/notes.txt/newapp"_qs);
    EXPECT_TRUE(started.isEmpty());
    sheet.submit();
    EXPECT_EQ(beeps, 2);

    // Once the obstacle is gone, Return creates.
    QFile::remove(home() + u"/notes.txt"_qs);
    sheet.submit();
    EXPECT_TRUE(QFileInfo(home() + u"/notes.txt/newapp"_qs).isDir());
    EXPECT_EQ(started.size(), 1);

    // createNow needs no arming, and beeps without an offer.
    sheet.setQuery(u"~/direct"_qs);
    sheet.createNow();
    EXPECT_TRUE(QFileInfo(home() + u"/direct"_qs).isDir());
    sheet.setQuery(u"/tmp/x"_qs);
    sheet.createNow();
    EXPECT_EQ(beeps, 3);
}

TEST_F(NewSessionCreate, ReturnOnAnEmptyList)
{
    const QString sub = make(u"code/sub"_qs);
    NewSessionModel& sheet = model({.startFolder = home() + u"/code"_qs});
    // Nothing typed: nothing happens.
    sheet.setQuery(u"   "_qs);
    for (const NewSessionModel::Candidate& row : sheet.candidates())
        ADD_FAILURE() << row.path.toStdString();
    sheet.submit();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(beeps, 0);
    // A relative name means the start folder, wherever the process runs.
    sheet.setQuery(u"sub"_qs);
    ASSERT_TRUE(sheet.candidates().isEmpty());
    QDir::setCurrent(u"/"_qs);
    sheet.submit();
    EXPECT_EQ(started, QList<Started>({{sub, std::nullopt}}));
    // A missing one outside home beeps and says so.
    sheet.setQuery(u"/srv/none"_qs);
    sheet.submit();
    EXPECT_EQ(sheet.notFoundPath(), u"/srv/none"_qs);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(started.size(), 1);
}

}  // namespace
