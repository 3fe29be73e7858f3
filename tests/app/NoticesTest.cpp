/*
 * Checks which lines of a change log count as a version's notes, and which dialogs notices put up
 * for releases, updates, automatic switches and pace warnings. The fixture's tests call a method
 * of `Notices`, read the question from the dialog in the overlay, then confirm or dismiss it
 * before the next case. Settings decide whether some notices appear at all, and a ticked box in
 * the dialog writes back to them, so the order of calls within a test matters. Links are collected
 * in a list and no browser is started.
 */
#include "app/ChangeLog.h"
#include "app/Notices.h"

#include "model/Settings.h"
#include "ui/ConfirmView.h"
#include "ui/Localization.h"
#include "ui/OverlayPanel.h"
#include "ui/PlaceholderView.h"
#include "ui/SheetPresenter.h"

#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QCheckBox>

#include <gtest/gtest.h>

using quenmar::ChangeLog;
using quenmar::Notices;
using quenmar::Settings;

namespace {

class NoticesTest : public ::testing::Test {
protected:
    // Searches the overlay afresh on every call, so it turns null once a sheet is closed; that is
    // how the tests see that nothing is shown.
    quenmar::ConfirmView* dialog() const
    {
        return sheets.overlay() ? sheets.overlay()->findChild<quenmar::ConfirmView*>() : nullptr;
    }

    // Declared first, so the temporary home exists before the presenter and the notices are built
    // and is destroyed after them.
    quenmar::test::TempHome home;
    quenmar::SheetPresenter sheets{[] { return nullptr; }, [] { return nullptr; }};
    QStringList opened;
    // The callback writes to `opened`, which therefore has to be declared before this member.
    Notices notices{sheets, [this](const QString& link) { opened << link; }};
};

}  // namespace

TEST(ChangeLog, NotesOfOneVersionSectionOnly)
{
    // The bullet before the first "## " heading belongs to no version. In 1.2.0 the tab and spaces
    // before "- B" are dropped, while "plain text" and "-no marker" are no notes. Only one space
    // after the dash belongs to the marker, so "-   x" gives "  x" with two spaces left.
    const QString text = "# Quenmar\n- not in a section\n## 1.2.0\n- A\n\t  - B\nplain text\n-no marker\n"
                         "## 1.1.0 (2026-01-01)\n- C\n  -   x\n## 1.0.0\n- D\n";
    const struct {
        QString version;
        QStringList notes;
    } cases[] = {
        {"1.2.0", {"A", "B"}},
        {"1.1.0", {"C", "  x"}},
        // "## 1.2.0" neither equals "## 1.2" nor continues it with a space.
        {"1.2", {}},
        {"1.1", {}},
        {"1.0.0", {"D"}},
        {"9.9.9", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangeLog::notes(c.version, text), c.notes) << c.version.toStdString();
    // A heading may carry anything after the version, as long as a space separates them; brackets
    // around the date are not needed.
    EXPECT_EQ(ChangeLog::notes("1.2.0", "## 1.2.0 2026-12-01\n- dated\n"), QStringList{"dated"});
    EXPECT_TRUE(ChangeLog::notes("1.2.0", "").isEmpty());
}

TEST(ChangeLog, TheProgramCarriesNotesForItsVersion)
{
    // Bumping the project's version asks for a section of its own.
    EXPECT_FALSE(ChangeLog::notes("0.1.0", ChangeLog::text()).isEmpty());
}

TEST_F(NoticesTest, WhatsNewShowsTheNotesOrTheMenusFallbackOrNothing)
{
    // 1.0.0 has a heading but no bullets, so its list of notes is empty and the fallback decides:
    // none means no dialog, a text is shown in place of the notes.
    const QString log = "## 2.0.0\n- Eins\n- Zwei\n## 1.0.0\n";
    notices.showWhatsNew("1.0.0", std::nullopt, log);
    EXPECT_EQ(dialog(), nullptr);

    notices.showWhatsNew("1.0.0", "Keine Einträge gefunden.", log);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->question().title, "Neu in 1.0.0");
    EXPECT_EQ(dialog()->question().info, "Keine Einträge gefunden.");
    EXPECT_EQ(dialog()->question().button, "OK");
    sheets.dismiss();

    notices.showWhatsNew("2.0.0", std::nullopt, log);
    ASSERT_NE(dialog(), nullptr);
    const auto& question = dialog()->question();
    // Notes are set apart by a blank line here, whereas the update prompt joins them with a single
    // line break.
    EXPECT_EQ(question.info, "Eins\n\nZwei");
    EXPECT_EQ(question.button, "Super");
    EXPECT_FALSE(question.destructive || question.infoOnly || question.ask);
    dialog()->onConfirm();
    EXPECT_EQ(sheets.overlay(), nullptr);
}

TEST_F(NoticesTest, TheUpdateLinkOpensOnlyWhenItIsAWebPage)
{
    const struct {
        QString url;
        bool opens;
    } cases[] = {
        {"https://example.org/quenmar-2.0.0.tar.gz", true},
        {"HTTP://example.org/download", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ssh://host/x", false},
        {"http:///no-host", false},
        {"not a url at all", false},
    };
    for (const auto& c : cases) {
        // The list grows across cases, so without this a link opened earlier would count for the
        // next one.
        opened.clear();
        notices.showUpdatePrompt("2.0.0", c.url, {"Schneller", "Kleiner"});
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->question().title, "Quenmar 2.0.0 verfügbar");
        EXPECT_EQ(dialog()->question().info, "Schneller\nKleiner");
        EXPECT_EQ(dialog()->question().button, "Herunterladen");
        // Confirming closes the sheet for every link in the table; a refused one differs only in
        // that nothing reaches `opened`.
        dialog()->onConfirm();
        EXPECT_EQ(sheets.overlay(), nullptr);
        EXPECT_EQ(opened, c.opens ? QStringList{c.url} : QStringList{}) << c.url.toStdString();
    }
}

TEST_F(NoticesTest, AnUpdateReachesOnlyTheCurrentWindowsBar)
{
    struct Manifest {
        QString version;
        QString url;
        QStringList notes;
    };
    struct Bar {
        std::optional<Manifest> updateAvailable;
        int redraws = 0;
        void update() { ++redraws; }
    };
    Bar first, second;
    Notices::announceUpdate(&second, std::optional<Manifest>(Manifest{"2.0.0", "https://example.org", {}}));
    EXPECT_FALSE(first.updateAvailable);
    EXPECT_EQ(first.redraws, 0);
    ASSERT_TRUE(second.updateAvailable);
    EXPECT_EQ(second.updateAvailable->version, "2.0.0");
    // An empty optional takes back the update announced before and redraws the bar as well, hence
    // two redraws in the end.
    Notices::announceUpdate(&second, std::optional<Manifest>());
    EXPECT_FALSE(second.updateAvailable);
    EXPECT_EQ(second.redraws, 2);

    // The prompt shows nothing without an available update.
    notices.showUpdatePrompt(std::optional<Manifest>());
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(NoticesTest, EveryAutomaticSwitchIsNoticedUntilSwitchedOff)
{
    Settings::setAutoSwitchNotice(false);
    notices.showAutoSwitchNotice("Arbeit");
    EXPECT_EQ(dialog(), nullptr);

    Settings::setAutoSwitchNotice(true);
    // Two rounds show that confirming with the box unticked leaves the notice switched on.
    for (int i = 0; i < 2; ++i) {
        notices.showAutoSwitchNotice("Arbeit");
        ASSERT_NE(dialog(), nullptr) << i;
        EXPECT_EQ(dialog()->question().title, "Account automatisch gewechselt");
        EXPECT_EQ(dialog()->question().info, "Jetzt aktiv: „Arbeit“. Grund: Nutzungslimit erreicht.");
        ASSERT_NE(dialog()->dontAskBox(), nullptr);
        EXPECT_EQ(dialog()->dontAskBox()->text(), "Nicht mehr anzeigen");
        EXPECT_EQ(dialog()->cancelButton(), nullptr);
        dialog()->confirmButton()->click();
        EXPECT_EQ(sheets.overlay(), nullptr);
    }
    EXPECT_TRUE(Settings::autoSwitchNotice());

    notices.showAutoSwitchNotice("Privat");
    ASSERT_NE(dialog(), nullptr);
    // The box has to be ticked before the click, since the setting is read back only after
    // confirming.
    dialog()->dontAskBox()->setChecked(true);
    dialog()->confirmButton()->click();
    EXPECT_FALSE(Settings::autoSwitchNotice());
    // The box of a notice touches no confirmation setting.
    EXPECT_TRUE(Settings::shouldAsk(Settings::Ask::adoptBackground));
}

TEST_F(NoticesTest, ThePaceWarningComesOncePerEpisode)
{
    const QDateTime eta(QDate(2026, 12, 17), QTime(14, 5));
    const QDateTime reset(QDate(2026, 12, 19), QTime(9, 30));
    Settings::setAutoSwitchPaceWarning(true);
    notices.checkPaceWarning(eta, reset);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->question().title, "7-Tage-Limit läuft zu schnell voll");
    const QLocale locale = quenmar::Localization::locale();
    // Both times are formatted with the application's own locale, so the expectation holds
    // whichever one is active.
    EXPECT_EQ(dialog()->question().info, "Bei diesem Tempo ist das 7-Tage-Limit am " + Notices::weekdayTime(eta, locale) +
                                             " voll. Reset ist aber erst am " + Notices::weekdayTime(reset, locale) +
                                             ", bis dahin wärst du gesperrt.");
    sheets.dismiss();

    // The estimate moved by ten minutes, but the episode is the same, so no second warning comes
    // although the first was closed.
    notices.checkPaceWarning(eta.addSecs(600), reset);
    EXPECT_EQ(dialog(), nullptr);
    // Back on pace, then ahead again: a new episode.
    notices.checkPaceWarning(std::nullopt, reset);
    // A check without an estimate ends the episode, which lets the same `eta` warn again below.
    EXPECT_FALSE(notices.paceWarned());
    notices.checkPaceWarning(eta, reset);
    ASSERT_NE(dialog(), nullptr);
    dialog()->dontAskBox()->setChecked(true);
    dialog()->confirmButton()->click();
    EXPECT_FALSE(Settings::autoSwitchPaceWarning());
    // With the warning switched off by the box, the check shows nothing and leaves no episode
    // marked as warned.
    notices.checkPaceWarning(eta, reset);
    EXPECT_FALSE(notices.paceWarned());
    EXPECT_EQ(dialog(), nullptr);

    // Without a reset time there is nothing to warn about.
    Settings::setAutoSwitchPaceWarning(true);
    // The setting is on again and no episode is marked, so only the missing reset time can keep
    // this silent.
    notices.checkPaceWarning(eta, std::nullopt);
    EXPECT_EQ(dialog(), nullptr);
}

TEST(Notices, DatesReadAsWeekdayAndTimeOfTheLocale)
{
    const QDateTime moment(QDate(2026, 12, 17), QTime(14, 5));
    // One Thursday afternoon in three explicit locales: German abbreviates the day with a dot, US
    // English turns 14:05 into 2:05 PM, and the C locale keeps 24 hours.
    EXPECT_EQ(Notices::weekdayTime(moment, QLocale(QLocale::German, QLocale::Germany)), "Do. 14:05");
    EXPECT_EQ(Notices::weekdayTime(moment, QLocale(QLocale::English, QLocale::UnitedStates)), "Thu 2:05 PM");
    EXPECT_EQ(Notices::weekdayTime(moment, QLocale::c()), "Thu 14:05");
}

