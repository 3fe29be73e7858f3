/*
 * Checks how typed, pasted and stored folder paths are understood, ranked and remembered. Pure
 * text rules are run through tables of input and expected result, while lookups and scans work on
 * real folders in temporary places. FolderTree builds a small home per test, and several
 * FolderIndex objects over its data folder stand for successive runs: one saves, the next loads.
 * Use scores depend on a clock the test sets through now. A background scan reports through a
 * callback, so its test has to wait for that before it reads the repositories.
 */
#include "model/FolderIndex.h"
#include "model/FuzzyMatch.h"

#include "support/EventLoopWait.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quenmar::FolderIndex;

namespace {

TEST(FolderIndex, NormalizePathTrimsExpandsHomeAndDropsTrailingSlashes)
{
    const QString home = QDir::homePath();
    struct Case {
        QString text;
        // Second argument of normalizePath: true leaves the slashes at the end as they were typed.
        bool keep;
        QString expected;
    };
    // Root stays "/" however many slashes it is written with, instead of becoming empty. The home
    // folder replaces "~" alone or before a slash, so "~name/x" is left as it is, and a relative
    // path stays relative.
    const QList<Case> cases{
        {u"  /a/b/ \n"_qs, false, u"/a/b"_qs},
        {u"/a/b//"_qs, true, u"/a/b//"_qs},
        {u"/"_qs, false, u"/"_qs},
        {u"///"_qs, false, u"/"_qs},
        {u"~"_qs, false, home},
        {u"~/x/"_qs, false, home + u"/x"_qs},
        {u"~name/x"_qs, false, u"~name/x"_qs},
        {u"rel/"_qs, false, u"rel"_qs},
        {u" "_qs, false, u""_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderIndex::normalizePath(c.text, c.keep), c.expected) << c.text.toStdString();
}

TEST(FolderIndex, ExistingFolderOfAFolderAFileOrALink)
{
    QTemporaryDir temp;
    const QString folder = temp.path() + u"/project"_qs;
    QDir().mkpath(folder);
    quenmar::test::writeFile((folder + u"/a.txt"_qs).toStdString(), "x");
    QFile::link(folder, temp.path() + u"/link"_qs);
    // A file answers with the folder it lies in, but a missing entry gives nothing even though its
    // parent exists. The link comes back under its own path, not that of its target, and a
    // relative path is refused.
    EXPECT_EQ(FolderIndex::existingFolder(folder + u"/"_qs), folder);
    EXPECT_EQ(FolderIndex::existingFolder(folder + u"/a.txt"_qs), folder);
    EXPECT_EQ(FolderIndex::existingFolder(temp.path() + u"/link"_qs), temp.path() + u"/link"_qs);
    EXPECT_FALSE(FolderIndex::existingFolder(folder + u"/missing"_qs));
    EXPECT_FALSE(FolderIndex::existingFolder(u"project"_qs));
    EXPECT_EQ(FolderIndex::existingFolder(u"/"_qs), u"/"_qs);
}

}  // namespace

namespace {

using quenmar::test::TempHome;
using quenmar::test::writeFile;

// A home folder with a small tree, made with the folders the test names.
class FolderTree : public ::testing::Test {
protected:
    QString home() const { return QString::fromStdString(m_home.home().string()); }
    // Creates missing parents too and returns the absolute path, so results can be compared with
    // it directly.
    QString make(const QString& relative)
    {
        const QString path = home() + u'/' + relative;
        QDir().mkpath(path);
        return path;
    }
    QString dataFolder() const { return QString::fromStdString(m_home.dataFolder().string()); }

    // Also redirects the home folder that "~" stands for, which is why "~/docs/" on the clipboard
    // is expected to give the folder made here.
    TempHome m_home;
};

TEST_F(FolderTree, CompletionsWalkExactThenPrefixThenFuzzyOnTheLastPieceOnly)
{
    make(u"dev/projects/quenmar"_qs);
    make(u"dev/projects/quality"_qs);
    make(u"dev/play"_qs);
    make(u"docs"_qs);
    make(u"Downloads"_qs);
    make(u".hidden"_qs);
    // Neither this plain file nor the hidden folder may show up, though "dfile" begins with "d".
    writeFile((home() + u"/dfile"_qs).toStdString(), "x");
    struct Case {
        QString text;
        QStringList expected;
    };
    // Each piece but the last selects the folders to go on from. For "~/d/p/que", "d" leads to
    // dev, docs and Downloads, "p" to projects and play below dev, and "que" to quenmar alone. An
    // empty last piece lists what is inside, and the empty piece in "~/dev//quen" stands for any
    // one folder. Results are sorted without regard to case.
    const QList<Case> cases{
        {u"~/d/p/que"_qs, {home() + u"/dev/projects/quenmar"_qs}},
        {u"d/p/qu"_qs, {home() + u"/dev/projects/quality"_qs, home() + u"/dev/projects/quenmar"_qs}},
        // "dev" matches exactly, so "docs" and "Downloads" are not followed.
        {u"dev"_qs, {home() + u"/dev"_qs}},
        {u"d"_qs, {home() + u"/dev"_qs, home() + u"/docs"_qs, home() + u"/Downloads"_qs}},
        {u"dcs"_qs, {home() + u"/docs"_qs}},
        {u"dcs/x"_qs, {}},
        {u"dev/"_qs, {home() + u"/dev/play"_qs, home() + u"/dev/projects"_qs}},
        {u""_qs, {home() + u"/dev"_qs, home() + u"/docs"_qs, home() + u"/Downloads"_qs}},
        {u"~/dev//quen"_qs, {home() + u"/dev/projects/quenmar"_qs}},
        {u"nothing"_qs, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderIndex::completions(c.text, home(), 20), c.expected) << c.text.toStdString();
    // Three folders match "d", so two results show the limit at work.
    EXPECT_EQ(FolderIndex::completions(u"d"_qs, home(), 2).size(), 2);
    // Absolute text is looked up from its own start and the base folder is ignored.
    EXPECT_TRUE(FolderIndex::completions(home() + u"/"_qs, u"/elsewhere"_qs, 20).contains(home() + u"/docs"_qs));
}

TEST_F(FolderTree, TheClipboardGivesAFolderFromAFileOrAOneLineText)
{
    const QString docs = make(u"docs"_qs);
    writeFile((docs + u"/a.txt"_qs).toStdString(), "x");
    QClipboard* clipboard = QGuiApplication::clipboard();
    struct Case {
        QString text;
        std::optional<QString> folder;
    };
    // Blanks around a path are trimmed, but a newline at the end already makes the text more than
    // one line. Relative text gives no folder, since the clipboard has no base to resolve it
    // against.
    for (const Case& c : QList<Case>{{u" ~/docs/ "_qs, docs},
                                     {docs + u"\n"_qs, std::nullopt},
                                     {u"docs"_qs, std::nullopt},
                                     {u"/"_qs + QString(1100, u'x'), std::nullopt}}) {
        clipboard->setText(c.text);
        EXPECT_EQ(FolderIndex::folderFromPasteboard(), c.folder) << c.text.left(40).toStdString();
    }
    // A file URL wins over the text, and a file gives its folder.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(docs + u"/a.txt"_qs)});
    // "/" is itself an existing folder, so getting docs back proves that the URL was preferred.
    data->setText(u"/"_qs);
    // The clipboard takes ownership of data, so the test must not delete it.
    clipboard->setMimeData(data);
    EXPECT_EQ(FolderIndex::folderFromPasteboard(), docs);
}

TEST(FolderIndex, MatchRankRanksNameStartThenContainedThenFuzzy)
{
    const QString path = u"/x/website"_qs;
    // Lower ranks are better. "xweb" is not in the name, but its letters appear in order across
    // the whole path, which gives the last rank, 3. With several words each must be found: "x web"
    // takes rank 0 from "web", while "y web" fails on "y". A blank query matches with rank 0.
    const QList<std::pair<QString, std::optional<int>>> cases{
        {u"web"_qs, 0},  {u"site"_qs, 1},        {u"wbs"_qs, 2},          {u"xweb"_qs, 3},
        {u"x web"_qs, 0}, {u"y web"_qs, std::nullopt}, {u"x xweb"_qs, std::nullopt}, {u"  "_qs, 0},
    };
    for (const auto& [query, rank] : cases)
        EXPECT_EQ(FolderIndex::matchRank(query, path), rank) << query.toStdString();
}

TEST(FuzzyMatch, FindsTheQueryAsAnOrderedSubsequenceOfWholeCharacters)
{
    EXPECT_TRUE(quenmar::fuzzyMatch(u""_qs, u"abc"_qs));
    EXPECT_TRUE(quenmar::fuzzyMatch(u"DCS"_qs, u"docs"_qs));
    EXPECT_FALSE(quenmar::fuzzyMatch(u"sdc"_qs, u"docs"_qs));
    // A decomposed "é" is one character equal to the composed one, and a
    // plain "e" does not match it.
    EXPECT_TRUE(quenmar::fuzzyMatch(u"\u00e9"_qs, u"cafe\u0301"_qs));
    // The f and the accented letter are found, but no x follows them.
    EXPECT_FALSE(quenmar::fuzzyMatch(u"fe\u0301x"_qs, u"cafe\u0301"_qs));
    EXPECT_FALSE(quenmar::fuzzyMatch(u"cafee"_qs, u"cafe\u0301"_qs));
    // A carriage return and the line feed after it are one character.
    EXPECT_TRUE(quenmar::fuzzyMatch(u"aB"_qs, u"xA\r\nb"_qs));
    EXPECT_FALSE(quenmar::fuzzyMatch(u"\r"_qs, u"a\r\nb"_qs));
}

TEST_F(FolderTree, UsesAreCountedScoredPrunedAndSaved)
{
    const QString project = make(u"p"_qs);
    double now = 1'000'000'000;
    {
        FolderIndex index(dataFolder());
        index.now = [&] { return now; };
        // Written with and without the slash, the folder is one key, so the three calls add up to
        // a count of 3.
        index.recordUse(project + u"/"_qs);
        index.recordUse(project);
        index.recordUse(project);
        EXPECT_EQ(index.uses().value(project), (FolderIndex::Use{3, now}));
        // The score is the count times a weight that falls with age: 3 uses give 12 after half an
        // hour (weight 4), 6 after two hours (weight 2) and 1.5 after about eight days (weight
        // 0.5).
        EXPECT_EQ(index.score(project, now + 1800), 12);
        EXPECT_EQ(index.score(project, now + 7200), 6);
        EXPECT_EQ(index.score(project, now + 700'000), 1.5);
        EXPECT_EQ(index.score(u"/unused"_qs, now), 0);

        // A folder missing here is dropped again, but the file is written.
        QFile::remove(index.usesPath());
        index.recordUse(u"/no/such/folder"_qs);
        EXPECT_FALSE(index.uses().contains(u"/no/such/folder"_qs));
        EXPECT_TRUE(QFile::exists(index.usesPath()));
    }
    FolderIndex reloaded(dataFolder());
    EXPECT_EQ(reloaded.uses().value(project).count, 3);
    // The folder still exists, so it is its age of 100 days that makes pruneMissing drop it. The
    // index opened afterwards shows that the removal was saved.
    reloaded.now = [&] { return now + 100 * 86'400.0; };
    reloaded.pruneMissing();
    EXPECT_TRUE(reloaded.uses().isEmpty());
    EXPECT_EQ(FolderIndex(dataFolder()).uses().size(), 0);
}

TEST_F(FolderTree, ADamagedUsesFileIsMovedAsideAndReported)
{
    QDir().mkpath(dataFolder());
    // An entry without "last", a list in place of an object, and a count that is not whole: each
    // makes the whole file count as damaged.
    for (const char* content : {"{\"/a\": {\"count\": 1}}", "[1]", "{\"/a\": {\"count\": 1.5, \"last\": 2}}"}) {
        writeFile((dataFolder() + u"/folders-uses.json"_qs).toStdString(), content);
        // The file is read in the constructor, so the capture has to start before the index is
        // built.
        quenmar::test::LogCapture log;
        FolderIndex index(dataFolder());
        EXPECT_TRUE(index.uses().isEmpty()) << content;
        EXPECT_EQ(log.count(u"folders-uses.json ist kaputt, Original gesichert, Datei beginnt leer"_qs), 1) << content;
        EXPECT_FALSE(QFile::exists(index.usesPath())) << content;
        // The copies set aside are removed so that the next round starts with a clean folder.
        for (const QString& aside : QDir(dataFolder()).entryList({u"folders-uses.corrupt-*"_qs}))
            QFile::remove(dataFolder() + u'/' + aside);
    }
    // A damaged repository list is only ignored.
    writeFile((dataFolder() + u"/folders.json"_qs).toStdString(), "[\"/a\", 3]");
    quenmar::test::LogCapture log;
    EXPECT_TRUE(FolderIndex(dataFolder()).repos().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(QFile::exists(dataFolder() + u"/folders.json"_qs));
}

TEST_F(FolderTree, TheScanFindsRepositoriesWithinDepthOutsideSkippedFolders)
{
    for (const char* repo : {"src/a/.git", "src/a/inner/.git", "work/x/y/z/deep/.git", "work/x/y/z/w/tooDeep/.git",
                             "src/node_modules/lib/.git", "src/.cache/r/.git", "Documents/inside/.git",
                             "Zeta/.git"})
        make(QString::fromLatin1(repo));
    writeFile((home() + u"/file-repo/.git"_qs).toStdString(), "gitdir: elsewhere");
    // Depth counts from each root: "work/x/y/z/deep" is four levels below work and is found,
    // "tooDeep" is five below and is not. Nothing inside a found repository is searched, so
    // "src/a/inner" is left out. A .git file counts like a folder, and src/a appears once although
    // both src and home cover it. The order is by character code, capitals first.
    const QStringList found = FolderIndex::scanRepositories({home() + u"/src"_qs, home() + u"/work"_qs,
                                                             home() + u"/Documents"_qs, home()},
                                                            4, 5000);
    const QStringList expected{home() + u"/Documents/inside"_qs, home() + u"/Zeta"_qs, home() + u"/file-repo"_qs,
                               home() + u"/src/a"_qs, home() + u"/work/x/y/z/deep"_qs};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(FolderIndex::scanRepositories({home()}, 4, 2).size(), 2);
}

TEST_F(FolderTree, OneScanAtATimeAndItsResultIsKept)
{
    make(u"r/.git"_qs);
    FolderIndex index(dataFolder());
    int firstDone = 0;
    int secondDone = 0;
    // Both entries name the home folder, yet its repository must be listed once.
    index.startScan({u"~"_qs, home() + u"/"_qs}, [&] { ++firstDone; });
    EXPECT_TRUE(index.scanning());
    // A start during a running scan is dropped, not queued, and its callback is not called.
    index.startScan({home()}, [&] { ++secondDone; });
    ASSERT_TRUE(quenmar::test::waitFor([&] { return firstDone == 1; }));
    EXPECT_FALSE(index.scanning());
    EXPECT_EQ(index.repos(), QStringList{home() + u"/r"_qs});
    EXPECT_EQ(secondDone, 0);
    EXPECT_EQ(FolderIndex(dataFolder()).repos(), QStringList{home() + u"/r"_qs});

    // An index that goes while its scan runs never hears of the result.
    bool lateResult = false;
    auto going = std::make_unique<FolderIndex>(dataFolder());
    going->startScan({home()}, [&] { lateResult = true; });
    going.reset();
    // The condition is false throughout, so the loop runs for the full 300 ms and a late callback
    // would have its chance.
    quenmar::test::waitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(lateResult);

    QDir(home() + u"/r"_qs).removeRecursively();
    // Pruning covers the repository list as well as the uses, and saves the shortened list.
    index.pruneMissing();
    EXPECT_TRUE(index.repos().isEmpty());
    EXPECT_TRUE(FolderIndex(dataFolder()).repos().isEmpty());
}

}  // namespace
