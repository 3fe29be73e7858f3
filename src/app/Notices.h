#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenmar {

class SheetPresenter;

// The one-off dialogs of the application: what's new in this version, an
// available update, and the two account notices (an automatic account
// switch, a seven-day limit filling too fast). All are in-window dialogs
// through the sheet presenter. Main thread only.
class Notices {
public:
    // `openLink` hands a web link to the browser (the desktop's default
    // application unless a test says otherwise).
    explicit Notices(SheetPresenter& sheets, std::function<void(const QString&)> openLink = {});

    // The notes of `version` from the carried change log; without notes the
    // fallback is shown, and without a fallback nothing.
    void showWhatsNew(const QString& version, const std::optional<QString>& fallback);
    void showWhatsNew(const QString& version, const std::optional<QString>& fallback, const QString& changeLog);

    // The offer of an available update; "Herunterladen" opens its link in
    // the browser when it is a web link, else only closes.
    void showUpdatePrompt(const QString& version, const QString& url, const QStringList& notes);
    template <class Manifest>
    void showUpdatePrompt(const std::optional<Manifest>& available)
    {
        if (available)
            showUpdatePrompt(available->version, available->url, available->notes);
    }
    // The update checker's answer goes to the current window's status bar
    // only (also when there is none); other windows keep theirs.
    template <class Bar, class Manifest>
    static void announceUpdate(Bar* currentBar, const std::optional<Manifest>& available)
    {
        if (!currentBar)
            return;
        currentBar->updateAvailable = available;
        currentBar->update();
    }

    // After the account service switched by itself, while the notice is on.
    void showAutoSwitchNotice(const QString& displayName);
    // On every usage change: warns once per run of overspending, when the
    // seven-day limit would be reached (`eta`) before it resets.
    void checkPaceWarning(const std::optional<QDateTime>& eta, const std::optional<QDateTime>& weeklyResets);
    bool paceWarned() const { return m_paceWarned; }

    // Only links the browser is meant for: http and https with a host.
    static bool isWebLink(const QString& url);
    // Abbreviated weekday, hour and minute as the locale writes them.
    static QString weekdayTime(const QDateTime& moment, const QLocale& locale);

private:
    void showSuppressible(const QString& title, const QString& info, std::function<void()> suppress);

    SheetPresenter& m_sheets;
    std::function<void(const QString&)> m_openLink;
    bool m_paceWarned = false;
};

}  // namespace quenmar
