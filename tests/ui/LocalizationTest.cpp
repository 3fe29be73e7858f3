#include "ui/Localization.h"

#include "model/HotkeyAction.h"
#include "model/Settings.h"
#include "platform/Localized.h"

#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using quenmar::HotkeyAction;
using quenmar::localized;
using quenmar::Localization;
using quenmar::Settings;
using quenmar::SettingsDefaults;
using Language = Localization::Language;

namespace {

class LocalizationTest : public ::testing::Test {
protected:
    LocalizationTest()
    {
        const char* old = std::getenv("LANGUAGE");
        m_oldLanguage = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ~LocalizationTest() override
    {
        if (m_oldLanguage)
            setenv("LANGUAGE", m_oldLanguage->c_str(), 1);
        else
            unsetenv("LANGUAGE");
        Localization::apply(Language::de);
    }

    quenmar::test::TempHome m_home;
    SettingsDefaults m_store{QString::fromStdString((m_home.configHome() / "test.json").string())};
    SettingsDefaults::Redirect m_redirect{m_store};
    std::optional<std::string> m_oldLanguage;
};

TEST_F(LocalizationTest, EnglishShowsEnglishAndFallsBackToGerman)
{
    Localization::apply(Language::en);
    EXPECT_EQ(localized("Fokus links"), "Focus left");
    EXPECT_EQ(HotkeyAction(HotkeyAction::focus3).title(), "Tile 3");
    EXPECT_EQ(Settings::claudeSummary(), "default model · asks for permissions");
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
    Settings::onLanguageChange = &Localization::apply;
    Settings::setLanguage(Language::en);
    Settings::setLanguage(Language::de);
    Settings::setLanguage(Language::en);
    Settings::onLanguageChange = nullptr;
    EXPECT_EQ(localized("Statistik"), "Statistics");
}

TEST_F(LocalizationTest, SystemChoiceFollowsThePreferredLanguages)
{
    EXPECT_EQ(Localization::systemChoice({"fr-FR", "en-GB", "de"}), Language::en);
    EXPECT_EQ(Localization::systemChoice({"de-AT", "en"}), Language::de);
    EXPECT_EQ(Localization::systemChoice({"fr", "ja"}), Language::de) << "German is the source language";
    EXPECT_EQ(Localization::systemChoice({"english"}), Language::de);

    // An unknown stored choice means the system's languages decide (Qt
    // reads them once per process, so only one system is tried here).
    m_store.setValue("language", "fr");
    setenv("LANGUAGE", "en_GB:de", 1);
    Localization::apply(Settings::language());
    EXPECT_EQ(localized("Fokus links"), "Focus left");
    EXPECT_EQ(Localization::languageCode(), "en");
}

}  // namespace
