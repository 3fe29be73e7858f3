// The sessions page: the start folder with "~" for the home folder alone,
// typed, completed and dropped; the editor command as typed. Typed text is
// handed on as Return hands it on.
#include "settings/FieldCommit.h"
#include "settings/SessionsSettings.h"
#include "settings/SettingsModel.h"
#include "ui/PathField.h"

#include "SettingsFixture.h"
#include "support/QtPrint.h"

#include <QDir>
#include <QFile>
#include <QUrl>

using namespace quenmar;

namespace {

class SessionsSettingsTest : public test::SettingsFixture {
protected:
    QString home() const { return QDir::homePath(); }
    // Typed, then handed on.
    void type(PathField* field, const QString& text)
    {
        field->selectAll();
        field->insert(text);
        FieldCommit::of(field)->commit();
    }
    void settleTo(int revision)
    {
        ASSERT_TRUE(test::waitFor([&] { return model.revision() == revision; }));
    }

    SettingsModel model;
};

TEST_F(SessionsSettingsTest, OnlyTheHomeFolderItselfReadsAsTilde)
{
    // A sibling whose name begins like the home folder's stays whole.
    const QString sibling = home() + QStringLiteral("ice/code");
    ASSERT_TRUE(QDir().mkpath(sibling));
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/code")));
    // The model reads the folder when it is made.
    Settings::setStartFolder(sibling);
    SettingsModel outsideModel;
    SessionsSettings outside(outsideModel);
    EXPECT_EQ(outside.folderField()->text(), sibling) << "as stored, without a slash added";

    Settings::setStartFolder(home() + QStringLiteral("/code"));
    SettingsModel insideModel;
    SessionsSettings inside(insideModel);
    EXPECT_EQ(inside.folderField()->text(), QStringLiteral("~/code"));
}

TEST_F(SessionsSettingsTest, TypedFoldersAreStoredAsTypedUnlessBlank)
{
    SessionsSettings page(model);
    const QString before = Settings::startFolder();
    type(page.folderField(), QStringLiteral("   "));
    EXPECT_EQ(Settings::startFolder(), before);
    // Not stored, yet applied.
    settleTo(1);

    type(page.folderField(), QStringLiteral("~/gibt/es/nicht"));
    EXPECT_EQ(stored("startFolder"), QStringLiteral("~/gibt/es/nicht"));
    EXPECT_EQ(Settings::startFolder(), home() + QStringLiteral("/gibt/es/nicht/"));
    // Typing is not undone by its own change.
    settleTo(2);
    EXPECT_EQ(page.folderField()->text(), QStringLiteral("~/gibt/es/nicht"));
}

TEST_F(SessionsSettingsTest, TabWithoutCompletionsChangesNothing)
{
    SessionsSettings page(model);
    type(page.folderField(), QStringLiteral("/gibt-es-nicht-xyz/ab"));
    settleTo(1);
    page.completeFolder();
    EXPECT_EQ(page.folderField()->text(), QStringLiteral("/gibt-es-nicht-xyz/ab"));
    EXPECT_EQ(stored("startFolder"), QStringLiteral("/gibt-es-nicht-xyz/ab"));
    EXPECT_EQ(model.revision(), 1);
}

TEST_F(SessionsSettingsTest, ADroppedFileGivesItsFolderAndMissingPathsAreRefused)
{
    SessionsSettings page(model);
    const QString folder = home() + QStringLiteral("/projekt");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/notiz.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const QString before = stored("startFolder").toString();
    EXPECT_FALSE(page.takeDrop({QUrl::fromLocalFile(home() + QStringLiteral("/fehlt")), QUrl(QStringLiteral("https://x.invalid/a"))}));
    EXPECT_EQ(stored("startFolder").toString(), before);

    EXPECT_TRUE(page.takeDrop({QUrl::fromLocalFile(home() + QStringLiteral("/fehlt")), QUrl::fromLocalFile(file.fileName())}));
    EXPECT_EQ(Settings::startFolder(), folder + u'/');
    EXPECT_EQ(page.folderField()->text(), QStringLiteral("~/projekt"));
}

TEST_F(SessionsSettingsTest, AClearedEditorStoresTheEmptyText)
{
    Settings::setEditorCommand(QStringLiteral("code"));
    SettingsModel fresh;
    SessionsSettings page(fresh);
    EXPECT_EQ(page.editorField()->text(), QStringLiteral("code"));
    type(page.editorField(), QStringLiteral("  vim \t"));
    EXPECT_EQ(stored("editorCommand"), QStringLiteral("vim"));
    type(page.editorField(), QString());
    EXPECT_EQ(stored("editorCommand"), QString());
}

}  // namespace
