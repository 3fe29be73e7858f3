/*
 * Words several dialogs of the application and hands them to the sheet presenter. Change notes and
 * the update offer go through its confirm call, while the two account notices share
 * showSuppressible, whose view can also switch its own notice off in the settings. The update link
 * passes a check of scheme and host before it reaches the replaceable opener. The pace warning
 * keeps a flag between calls, so repeated usage reports do not repeat the dialog.
 */
#include "app/Notices.h"

#include "app/ChangeLog.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/Opener.h"
#include "ui/ConfirmView.h"
#include "ui/Localization.h"
#include "ui/SheetPresenter.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace quenmar {

Notices::Notices(SheetPresenter& sheets, std::function<void(const QString&)> openLink)
    : m_sheets(sheets), m_openLink(std::move(openLink))
{
    // Calling an empty std::function would throw, so a missing opener is replaced here once and
    // for all.
    if (!m_openLink) {
        m_openLink = [](const QString& link) {
            if (const auto opened = Opener::open(link); !opened)
                qCWarning(lcApp).noquote() << QString::fromStdString(opened.error().message);
        };
    }
}

void Notices::showWhatsNew(const QString& version, const std::optional<QString>& fallback)
{
    showWhatsNew(version, fallback, ChangeLog::text());
}

void Notices::showWhatsNew(const QString& version, const std::optional<QString>& fallback, const QString& changeLog)
{
    const QStringList notes = ChangeLog::notes(version, changeLog);
    const QString title = localized("Neu in %1").arg(version);
    if (!notes.isEmpty())
        m_sheets.confirm(title, notes.join(QStringLiteral("\n\n")), localized("Super"));
    else if (fallback)
        m_sheets.confirm(title, *fallback, localized("OK"));
}

bool Notices::isWebLink(const QString& url)
{
    // Strict parsing rejects a malformed address instead of repairing it. A file link then fails
    // on its scheme, and a web scheme without a host on the last test.
    const QUrl link(url, QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
    return link.isValid() && (scheme == u"http" || scheme == u"https") && !link.host().isEmpty();
}

void Notices::showUpdatePrompt(const QString& version, const QString& url, const QStringList& notes)
{
    // The lambda owns copies of the opener and the link and calls only a static method, so it does
    // not need this object when the button is pressed.
    auto open = [openLink = m_openLink, url] {
        // The link comes from the network: anything but a web page (a file,
        // a program's scheme) only closes the dialog.
        if (isWebLink(url))
            openLink(url);
        else
            qCWarning(lcApp).noquote() << "Update-Link ist keine Webadresse, nicht geöffnet:" << url;
    };
    m_sheets.confirm(localized("Quenmar %1 verfügbar").arg(version), notes.join(u'\n'), localized("Herunterladen"),
                     false, false, std::nullopt, open);
}

void Notices::showSuppressible(const QString& title, const QString& info, std::function<void()> suppress)
{
    ConfirmView::Question question{title, info, localized("OK"), false, true, std::nullopt, localized("Nicht mehr anzeigen")};
    auto* view = new ConfirmView(std::move(question));
    QPointer<SheetPresenter> sheets(&m_sheets);
    QPointer<ConfirmView> shown(view);
    // One closure serves confirm, cancel and both callbacks given to present, so the tick counts
    // on each of these ways out. It is read before the dismissal, while the view is still there.
    auto close = [sheets, shown, suppress] {
        if (shown && shown->dontAsk())
            suppress();
        if (sheets)
            sheets->dismiss();
    };
    view->onConfirm = close;
    view->onCancel = close;
    m_sheets.present(view, OverlayPanel::Placement::centered, true, std::nullopt, close, close);
}

void Notices::showAutoSwitchNotice(const QString& displayName)
{
    if (!Settings::autoSwitchNotice())
        return;
    showSuppressible(localized("Account automatisch gewechselt"),
                     localized("Jetzt aktiv: „%1“. Grund: Nutzungslimit erreicht.").arg(displayName),
                     [] { Settings::setAutoSwitchNotice(false); });
}

QString Notices::weekdayTime(const QDateTime& moment, const QLocale& locale)
{
    // Some locales' short time carries seconds; the warning names the minute.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // A short format of "HH:mm:ss" becomes "HH:mm".
    time.remove(QRegularExpression(QStringLiteral("[:.]s+")));
    return locale.toString(moment, QStringLiteral("ddd ") + time);
}

void Notices::checkPaceWarning(const std::optional<QDateTime>& eta, const std::optional<QDateTime>& weeklyResets)
{
    // Switching the warning off or losing either date arms it again: with the setting on and both
    // dates present on calls 1, 2 and 4 but not on 3, the dialog appears on calls 1 and 4.
    if (!Settings::autoSwitchPaceWarning() || !eta || !weeklyResets) {
        m_paceWarned = false;
        return;
    }
    if (m_paceWarned)
        return;
    // Set before the dialog is shown, so a usage change arriving meanwhile stops at the test
    // above.
    m_paceWarned = true;
    const QLocale locale = Localization::locale();
    showSuppressible(localized("7-Tage-Limit läuft zu schnell voll"),
                     localized("Bei diesem Tempo ist das 7-Tage-Limit am %1 voll. Reset ist aber erst am %2, bis dahin "
                               "wärst du gesperrt.")
                         .arg(weekdayTime(*eta, locale), weekdayTime(*weeklyResets, locale)),
                     [] { Settings::setAutoSwitchPaceWarning(false); });
}

}  // namespace quenmar
