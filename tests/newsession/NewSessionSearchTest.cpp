// The candidate list: where its folders come from, how a name query ranks
// them, path completion, extension entries and the repository scan.
#include "NewSessionKit.h"

#include "support/QtPrint.h"

#include <QProcess>
#include <QTest>

using namespace quenmar;
using namespace quenmar::test;

namespace {

class NewSessionSearch : public NewSessionKit {};

TEST_F(NewSessionSearch, ANameRanksByItsLastComponentBeforeAnyScore)
{
    const QString projects = make(u"a/projects"_qs);
    const QString myproj = make(u"b/myproj"_qs);
    const QString fuzzy = make(u"c/pr-old-j"_qs);
    const QString other = make(u"d/other"_qs);
    // The weakest match has by far the highest score.
    writeUses({{projects, 1, 400'000}, {myproj, 1, 400'000}, {fuzzy, 9, 60}, {other, 9, 60}});
    // A single word also matches fuzzily over the whole path (rank 3): the
    // temporary folder's random name can spell "o…j", and then "other"
    // comes last instead of not at all.
    QStringList expected{projects, myproj, fuzzy};
    if (FolderIndex::matchRank(u"proj"_qs, other) == 3)
        expected.append(other);
    NewSessionModel& sheet = model();
    sheet.setQuery(u"proj"_qs);
    EXPECT_EQ(paths(), expected);
    // Blanks around the query change nothing; only blanks list everything.
    sheet.setQuery(u"  proj\t"_qs);
    EXPECT_EQ(paths(), expected);
    sheet.setQuery(u"   "_qs);
    EXPECT_EQ(paths(), QStringList({fuzzy, other, projects, myproj}));
}

TEST_F(NewSessionSearch, AtEqualRankTheScoreDecidesWithTheGroupBonus)
{
    const QString grouped = make(u"grouped"_qs);
    const QString once = make(u"once"_qs);
    const QString twice = make(u"twice"_qs);
    // 0.5 + 3 × 0.1 = 0.8 for the group; 1 × 1 three days ago; 2 × 4
    // within the hour.
    writeUses({{once, 1, 3 * 86'400}, {twice, 2, 600}});
    model({.groups = {group(u"g"_qs, u"grouped"_qs, grouped)}, .counts = {{u"g"_qs, 3}}});
    EXPECT_EQ(paths(), QStringList({twice, once, grouped}));
    // A group without an entry in the counts still gets its 0.5, which a
    // use a week and a half ago (0.5 × 1) ties, and the path decides.
    writeUses({{once, 1, 10 * 86'400}});
    m_index.reset();
    model({.groups = {group(u"g"_qs, u"grouped"_qs, grouped)}});
    EXPECT_EQ(paths(), QStringList({grouped, once}));
}

TEST_F(NewSessionSearch, WhichFoldersAreListed)
{
    const QString present = make(u"present"_qs);
    const QString used = make(u"used"_qs);
    const QString gone = home() + u"/gone"_qs;
    // The index reads its uses as written; the sheet checks them.
    writeUses({{used, 1, 60}, {home() + u"/used-gone"_qs, 1, 60}});
    const QString repo = u"/nowhere/repo"_qs;
    writeRepos({repo, used});
    model({.groups = {group(u"local"_qs, u"present"_qs, present), group(u"missing"_qs, u"gone"_qs, gone),
                      group(u"remote"_qs, u"box"_qs, u"/srv/app"_qs, u"box"_qs),
                      group(u"empty"_qs, u"empty"_qs, {}, u"host"_qs)}});
    // Gone local folders are not listed, a remote group's folder is, without
    // a look at the disk, and an empty folder never; repositories are taken
    // as found. A folder listed twice keeps its first place and tag.
    QStringList listed = paths();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, QStringList({repo, u"/srv/app"_qs, present, used}));
    for (const NewSessionModel::Candidate& row : m_model->candidates())
        EXPECT_EQ(row.tag, row.path == repo ? u"Git"_qs : QString()) << row.path.toStdString();
}

TEST_F(NewSessionSearch, AGroupMatchesThroughItsName)
{
    const QString site = make(u"x/site"_qs);
    const QString myweb = make(u"y/my-web"_qs);
    writeUses({{myweb, 5, 60}});
    NewSessionModel& sheet = model({.groups = {group(u"web"_qs, u"Web"_qs, site)}});
    sheet.setQuery(u"web"_qs);
    ASSERT_EQ(paths(), QStringList({site, myweb}));
    EXPECT_EQ(sheet.candidates().first().group->id, u"web");
}

TEST_F(NewSessionSearch, ContextFoldersComeFirstAndTheFinderFolderJoinsThemOnce)
{
    const QString clip = make(u"clip"_qs);
    const QString shown = make(u"shown"_qs);
    const QString used = make(u"used"_qs);
    writeUses({{used, 9, 60}});
    writeRepos({shown});
    NewSessionModel& sheet = model({.context = {{clip, u"Zwischenablage"_qs}}});
    EXPECT_EQ(paths(), QStringList({clip, used, shown}));
    sheet.loadFinderFolder();
    ASSERT_TRUE(finderAnswer);
    finderAnswer(shown);
    EXPECT_EQ(paths(), QStringList({clip, shown, used}));
    EXPECT_EQ(sheet.candidates()[1].tag, u"Finder");

    // Once the user typed or moved, the answer only joins the context.
    model({.context = {{clip, u"Zwischenablage"_qs}}});
    m_model->loadFinderFolder();
    m_model->moveSelection(1);
    finderAnswer(shown);
    EXPECT_EQ(paths(), QStringList({clip, used, shown}));
    EXPECT_EQ(m_model->context().first().first, shown);
    // None (as on Linux) changes nothing.
    model();
    m_model->loadFinderFolder();
    finderAnswer(std::nullopt);
    EXPECT_EQ(m_model->context().size(), 0);
}

TEST_F(NewSessionSearch, APathQueryListsCompletionsOnly)
{
    const QString dev = make(u"dev"_qs);
    const QString docs = make(u"docs"_qs);
    make(u"src/app"_qs);
    const QString used = make(u"dev/dashboard"_qs);
    writeUses({{used, 3, 60}});
    NewSessionModel& sheet = model({.groups = {group(u"g"_qs, u"Dev"_qs, dev)},
                                    .clones = {extension(u"1"_qs, u"dev clone"_qs, u"Git"_qs)}});
    // "~/d" itself may be created; the folders that begin with it come first.
    sheet.setQuery(u"~/d"_qs);
    EXPECT_EQ(paths(), QStringList({dev, docs, home() + u"/d"_qs}));
    EXPECT_EQ(sheet.candidates().first().group->id, u"g");
    EXPECT_EQ(sheet.candidates()[1].tag, QString());
    EXPECT_TRUE(sheet.candidates().last().isCreate);
    // A relative path completes from home.
    sheet.setQuery(u"src/app"_qs);
    EXPECT_EQ(paths(), QStringList({home() + u"/src/app"_qs}));
    sheet.setQuery(u"~/dev/"_qs);
    EXPECT_EQ(paths(), QStringList({used}));
}

TEST_F(NewSessionSearch, SixtyFolderRowsAndTheExtensionEntries)
{
    QStringList repos;
    for (int i = 0; i < 100; ++i)
        repos.append(u"/repos/r%1"_qs.arg(i, 3, 10, QChar(u'0')));
    writeRepos(repos);
    const QList<NewSessionModel::Candidate> clones{extension(u"1"_qs, u"Clone shop"_qs, u"GitHub"_qs),
                                                   extension(u"2"_qs, u"Clone r001 mirror"_qs, u"GitLab"_qs),
                                                   extension(u"3"_qs, u"Other"_qs, u"misc"_qs)};
    NewSessionModel& sheet = model({.clones = clones});
    ASSERT_EQ(sheet.candidates().size(), 63);
    EXPECT_EQ(sheet.candidates()[59].path, u"/repos/r059");
    EXPECT_EQ(paths().mid(60), QStringList({u"ext:demo:1"_qs, u"ext:demo:2"_qs, u"ext:demo:3"_qs}));
    // With a query the entries that match come first, best rank first: the
    // tag "GitLab" begins with "gitl", "GitHub" holds only "git".
    sheet.setQuery(u"gitl"_qs);
    EXPECT_EQ(paths(), QStringList({u"ext:demo:2"_qs}));
    sheet.setQuery(u"r001"_qs);
    EXPECT_EQ(paths(), QStringList({u"ext:demo:2"_qs, u"/repos/r001"_qs}));
}

TEST_F(NewSessionSearch, TheSameTextAgainKeepsTheStateAndEverySearchSelectsTheFirstRow)
{
    make(u"one"_qs);
    make(u"two"_qs);
    writeUses({{home() + u"/one"_qs, 1, 60}, {home() + u"/two"_qs, 1, 60}});
    NewSessionModel& sheet = model({.startFolder = u"/tmp/"_qs});
    sheet.setQuery(u"/missing/folder"_qs);
    sheet.submit();
    ASSERT_EQ(sheet.notFoundPath(), u"/missing/folder"_qs);
    sheet.setQuery(u"/missing/folder"_qs);
    EXPECT_EQ(sheet.notFoundPath(), u"/missing/folder"_qs);
    sheet.setQuery(QString());
    EXPECT_FALSE(sheet.notFoundPath());
    sheet.moveSelection(1);
    ASSERT_EQ(sheet.selected(), 1);
    sheet.search();
    EXPECT_EQ(sheet.selected(), 0);
}

// Real repositories: one made by git init, a worktree whose .git is a
// file, and a repository inside a repository, which is never entered.
TEST_F(NewSessionSearch, TheScanFindsRepositoriesAndWorktrees)
{
    const QString code = make(u"code"_qs);
    const auto git = [](const QString& folder, const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.start(u"git"_qs, arguments);
        ASSERT_TRUE(process.waitForFinished(30'000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    const QString app = make(u"code/app"_qs);
    git(app, {u"init"_qs, u"-q"_qs});
    git(app, {u"-c"_qs, u"user.email=t@example.org"_qs, u"-c"_qs, u"user.name=t"_qs, u"commit"_qs, u"-q"_qs,
              u"--allow-empty"_qs, u"-m"_qs, u"first"_qs});
    git(app, {u"worktree"_qs, u"add"_qs, u"-q"_qs, code + u"/app-feature"_qs});
    const QString inner = make(u"code/app/vendored/inner"_qs);
    git(inner, {u"init"_qs, u"-q"_qs});
    ASSERT_TRUE(QFileInfo(code + u"/app-feature/.git"_qs).isFile());

    NewSessionModel& sheet = model();
    bool done = false;
    index().startScan({code}, [&] {
        done = true;
        sheet.search();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30'000));
    EXPECT_EQ(paths(), QStringList({app, code + u"/app-feature"_qs}));
    for (const NewSessionModel::Candidate& row : sheet.candidates())
        EXPECT_EQ(row.tag, u"Git");
}

}  // namespace
