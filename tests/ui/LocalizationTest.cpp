/*
 * Checks that the choice of language reaches looked-up texts, counted forms, date formats and Qt's
 * own dialogs. The language is state of the whole process, set by Localization::apply, so a test
 * applies one and then reads texts back by their German keys. The fixture redirects the settings
 * to a file in a temporary home and afterwards restores the LANGUAGE variable and German, so no
 * test leaves its choice to the next. The check of date formats needs no fixture, as it asks for a
 * locale without applying one.
 */
#include "ui/Localization.h"

#include "model/HotkeyAction.h"
#include "model/Settings.h"
#include "platform/DeferredText.h"
#include "platform/Localized.h"

#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QDate>
#include <QFileDialog>
#include <QKeySequence>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

using quenmar::DeferredText;
using quenmar::HotkeyAction;
using quenmar::localized;
using quenmar::localizedCount;
using quenmar::Localization;
using quenmar::Settings;
using quenmar::SettingsDefaults;
using Language = Localization::Language;

namespace {

class LocalizationTest : public ::testing::Test {
protected:
    LocalizationTest()
    {
        // The value is copied because a later setenv may invalidate the pointer getenv returned.
        // An empty optional stands for a variable that was not set, which is not the same as one
        // set to an empty text.
        const char* old = std::getenv("LANGUAGE");
        m_oldLanguage = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ~LocalizationTest() override
    {
        if (m_oldLanguage)
            setenv("LANGUAGE", m_oldLanguage->c_str(), 1);
        else
            unsetenv("LANGUAGE");
        // The destructor's body runs before the members are destroyed, so the redirected store is
        // still in place during this call.
        Localization::apply(Language::de);
    }

    quenmar::test::TempHome m_home;
    // The order of these members matters: the store's path needs the home, and the redirect needs
    // the store. They are undone in reverse.
    SettingsDefaults m_store{QString::fromStdString((m_home.configHome() / "test.json").string())};
    SettingsDefaults::Redirect m_redirect{m_store};
    std::optional<std::string> m_oldLanguage;
};

TEST(LocalizationFormats, DatesSpeakTheLanguageOfTheTexts)
{
    struct Case {
        const char* system;
        const char* code;
        const char* month;  // of 18 December 2026
    };
    // The second entry decides the month's name, whatever the system speaks: en_US with "de" still
    // gives "Dezember".
    for (const Case& c : {Case{"C", "de", "Dezember"}, Case{"en_US", "de", "Dezember"}, Case{"de_AT", "de", "Dezember"},
                          Case{"de_DE", "en", "December"}, Case{"en_GB", "en", "December"}}) {
        const QLocale formats = Localization::formatsFor(QLocale(QString::fromLatin1(c.system)), c.code);
        EXPECT_EQ(formats.toString(QDate(2026, 12, 18), QStringLiteral("MMMM")), c.month) << c.system << " " << c.code;
        // Where the system already speaks the language of the texts, its region has to survive:
        // de_AT with "de" stays de_AT and does not become de_DE. For en_US with "de" the languages
        // differ and nothing is asked of the region.
        if (QLocale(QString::fromLatin1(c.system)).language() == formats.language())
            EXPECT_EQ(formats.name(), QLocale(QString::fromLatin1(c.system)).name()) << "the system's own formats";
    }
}

TEST_F(LocalizationTest, EnglishShowsEnglishAndFallsBackToGerman)
{
    Localization::apply(Language::en);
    EXPECT_EQ(localized("Fokus links"), "Focus left");
    EXPECT_EQ(HotkeyAction(HotkeyAction::focus3).title(), "Tile 3");
    EXPECT_EQ(Settings::claudeSummary(), "default model · asks for permissions");
    // A text without an entry comes back as its key, which is the German text itself.
    EXPECT_EQ(localized("Ein Text ohne englischen Eintrag"), "Ein Text ohne englischen Eintrag");
    EXPECT_EQ(Localization::languageCode(), "en");
    EXPECT_EQ(Localization::locale().language(), QLocale::English);

    Localization::apply(Language::de);
    EXPECT_EQ(localized("Fokus links"), "Fokus links");
    EXPECT_EQ(Localization::languageCode(), "de");
    EXPECT_EQ(Localization::locale().language(), QLocale::German);
}

TEST_F(LocalizationTest, ChangingTheSettingAppliesTheLastChoice)
{
    // Storing a language reaches the texts through this callback. Three changes in a row have to
    // end with the last one, English.
    Settings::onLanguageChange = &Localization::apply;
    Settings::setLanguage(Language::en);
    Settings::setLanguage(Language::de);
    Settings::setLanguage(Language::en);
    // The callback is static and would outlive this test, so that later changes of the setting
    // would still apply a language.
    Settings::onLanguageChange = nullptr;
    EXPECT_EQ(localized("Statistik"), "Statistics");
}

TEST_F(LocalizationTest, SystemChoiceFollowsThePreferredLanguages)
{
    // French has no texts and is passed over; "en-GB" counts as English whatever its region, and
    // it comes before "de".
    EXPECT_EQ(Localization::systemChoice({"fr-FR", "en-GB", "de"}), Language::en);
    EXPECT_EQ(Localization::systemChoice({"de-AT", "en"}), Language::de);
    EXPECT_EQ(Localization::systemChoice({"fr", "ja"}), Language::de) << "German is the source language";
    // The whole language part has to match: "english" merely begins with "en" and so falls back to
    // German.
    EXPECT_EQ(Localization::systemChoice({"english"}), Language::de);

    // An unknown stored choice means the system's languages decide (Qt
    // reads them once per process, so only one system is tried here).
    m_store.setValue("language", "fr");
    // The list is in order of preference, separated by colons. English comes first, so the German
    // after it does not decide.
    setenv("LANGUAGE", "en_GB:de", 1);
    Localization::apply(Settings::language());
    EXPECT_EQ(localized("Fokus links"), "Focus left");
    EXPECT_EQ(Localization::languageCode(), "en");
}

// German is the source language, yet it needs a table of its own for the
// forms a count takes.
TEST_F(LocalizationTest, CountedTextsTakeTheFormOfTheirCountInBothLanguages)
{
    struct Case {
        Language language;
        const char* key;
        // The order is that of the name: index 0 holds the form for one, index 1 for two and index
        // 2 for zero.
        std::array<const char*, 3> forOneTwoAndZero;
    };
    // Zero takes the plural in both languages. A count may change more than its noun: "%n
    // arbeiten" becomes "1 arbeitet", and in the question about quitting both noun and verb
    // change.
    const Case cases[] = {
        {Language::de, "%n Sessions", {"1 Session", "2 Sessions", "0 Sessions"}},
        {Language::en, "%n Sessions", {"1 session", "2 sessions", "0 sessions"}},
        {Language::de, "%n Treffer", {"1 Treffer", "2 Treffer", "0 Treffer"}},
        {Language::en, "%n Treffer", {"1 match", "2 matches", "0 matches"}},
        {Language::de, "%n arbeiten", {"1 arbeitet", "2 arbeiten", "0 arbeiten"}},
        {Language::de, "Quenmar beenden? %n Sessions arbeiten gerade!",
         {"Quenmar beenden? 1 Session arbeitet gerade!", "Quenmar beenden? 2 Sessions arbeiten gerade!",
          "Quenmar beenden? 0 Sessions arbeiten gerade!"}},
        {Language::en, "in %n Tg.", {"in 1 day", "in 2 days", "in 0 days"}},
    };
    for (const Case& c : cases) {
        Localization::apply(c.language);
        EXPECT_EQ(localizedCount(c.key, 1), c.forOneTwoAndZero[0]) << c.key;
        EXPECT_EQ(localizedCount(c.key, 2), c.forOneTwoAndZero[1]) << c.key;
        EXPECT_EQ(localizedCount(c.key, 0), c.forOneTwoAndZero[2]) << c.key;
    }
}

// Qt's own dialogs (the folder chooser) speak the interface's language.
TEST_F(LocalizationTest, QtsOwnTextsFollowTheInterfaceLanguage)
{
    // A new dialog is built on each call, so its labels are those of the language applied just
    // before. Only Qt's own dialog takes these labels from Qt's translations, hence no native one.
    const auto lookIn = [] {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        return std::pair{dialog.labelText(QFileDialog::LookIn), dialog.labelText(QFileDialog::Reject)};
    };
    Localization::apply(Language::en);
    EXPECT_EQ(lookIn(), (std::pair<QString, QString>{"Look in:", "Cancel"}));
    Localization::apply(Language::de);
    const auto [german, cancel] = lookIn();
    EXPECT_NE(german, "Look in:") << "Qt's German texts (qt6-translations-l10n) are missing";
    EXPECT_EQ(cancel, "Abbrechen");
    // Keys keep the names the desktop's shortcuts use, not Qt's German ones.
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O).toString(QKeySequence::NativeText), "Ctrl+Shift+O");
}

// A text kept for later (why an extension cannot run) is put into the
// language of the moment it is shown, not of the moment it was found.
TEST_F(LocalizationTest, AKeptTextFollowsALaterLanguageChoice)
{
    Localization::apply(Language::de);
    // The key and its argument are kept apart, so the sentence can be looked up again at each
    // showing. What follows it is appended as it stands in either language.
    const DeferredText ended =
        DeferredText::translated("Beendet mit Status %1", {"3"}).followedBy(": lua: init.lua:1: boom");
    // Built from a plain string, this one is not looked up and reads the same in both languages.
    const DeferredText outside(QStringLiteral("Syntaxfehler in Zeile 1"));
    EXPECT_EQ(ended.shown(), "Beendet mit Status 3: lua: init.lua:1: boom");
    Localization::apply(Language::en);
    EXPECT_EQ(ended.shown(), "Ended with status 3: lua: init.lua:1: boom");
    EXPECT_EQ(outside.shown(), "Syntaxfehler in Zeile 1");
}

}  // namespace
