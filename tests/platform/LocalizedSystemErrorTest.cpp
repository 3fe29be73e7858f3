#include "platform/LocalizedSystemError.h"

#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace quenmar;

// The common reasons read as German words of our own, however they come:
// as a number, as an error code, or as the description a file gave.
TEST(LocalizedSystemError, CommonReasonsInWordsOfOurOwn)
{
    const struct {
        int error;
        const char* text;
    } reasons[] = {
        {ENOENT, "Datei oder Ordner nicht gefunden"},
        {ENOTDIR, "ein Teil des Pfads ist kein Ordner"},
        {EACCES, "keine Berechtigung"},
        {EPERM, "keine Berechtigung"},
        {ENOSPC, "kein Platz mehr auf dem Datenträger"},
        {EROFS, "Datenträger ist schreibgeschützt"},
        {EEXIST, "existiert schon"},
    };
    for (const auto& reason : reasons) {
        EXPECT_EQ(localizedSystemError(reason.error), reason.text) << reason.error;
        EXPECT_EQ(localizedSystemError(std::error_code(reason.error, std::generic_category())), reason.text);
        EXPECT_EQ(localizedSystemError(QString::fromLocal8Bit(std::strerror(reason.error))), reason.text);
    }
    // A rare one keeps the system's words; a text that is none passes on.
    EXPECT_EQ(localizedSystemError(EHWPOISON), QString::fromLocal8Bit(std::strerror(EHWPOISON)));
    EXPECT_EQ(localizedSystemError(QStringLiteral("Prüfsumme falsch")), "Prüfsumme falsch");
}

TEST(LocalizedSystemError, AFileThatDoesNotOpenSaysWhyInGerman)
{
    test::TempHome home;
    const QString folder = QString::fromStdString(home.root().string());
    QFile plain(folder + "/notes.txt");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const auto& [path, text] : {std::pair{folder + "/notes.txt/inside", "ein Teil des Pfads ist kein Ordner"},
                                     {folder + "/gone/inside", "Datei oder Ordner nicht gefunden"}}) {
        QFile file(path);
        ASSERT_FALSE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(localizedSystemError(file.errorString()), text) << file.errorString().toStdString();
    }
}
