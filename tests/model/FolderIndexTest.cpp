#include "model/FolderIndex.h"

#include "support/Fixtures.h"
#include "support/QtPrint.h"

#include <QDir>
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
        bool keep;
        QString expected;
    };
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
    EXPECT_EQ(FolderIndex::existingFolder(folder + u"/"_qs), folder);
    EXPECT_EQ(FolderIndex::existingFolder(folder + u"/a.txt"_qs), folder);
    EXPECT_EQ(FolderIndex::existingFolder(temp.path() + u"/link"_qs), temp.path() + u"/link"_qs);
    EXPECT_FALSE(FolderIndex::existingFolder(folder + u"/missing"_qs));
    EXPECT_FALSE(FolderIndex::existingFolder(u"project"_qs));
    EXPECT_EQ(FolderIndex::existingFolder(u"/"_qs), u"/"_qs);
}

}  // namespace
