// The account key with its menu and the usage runs of the status bar. Like
// the other pieces, the builders only measure; the draw closures paint.
#include "statusbar/StatusBarView.h"

#include "core/Clock.h"
#include "core/UnicodeText.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "statusbar/BarText.h"
#include "ui/ColorTheme.h"
#include "ui/PixelGrid.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <cmath>

namespace quenmar {

namespace {

// The first `limit` − 1 user-perceived characters and "…" when the name is
// longer than `limit`, so an emoji sequence is never cut in two.
QString shortened(const QString& name, std::size_t limit)
{
    // The grapheme helpers work on UTF-8 and return a length in bytes, so the cut is made in the
    // bytes and converted back. A limit of 10 keeps 9 characters plus "…". The limit must be at
    // least 1, or limit − 1 would wrap around.
    const QByteArray utf8 = name.toUtf8();
    const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
    if (graphemeCount(text) <= limit)
        return name;
    const std::size_t bytes = graphemePrefixLength(text, limit - 1);
    return QString::fromUtf8(utf8.constData(), qsizetype(bytes)) + QStringLiteral("…");
}

// A menu title shows an "&" as typed, not as a mnemonic.
QString menuTitle(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString percentText(std::optional<qint64> pct)
{
    // A missing figure still yields a text, "–%", so its row keeps a place in the bar.
    return pct ? QString::number(*pct) + QLatin1Char('%') : QStringLiteral("–%");
}

}  // namespace

// Measures the account key and returns a closure that paints it later and records where it landed.
// No accounts means no part at all.
std::optional<BarPart> StatusBarView::accountPart(bool shortAccount, const QRectF& content)
{
    if (accounts.isEmpty())
        return std::nullopt;
    // This prompt stays as the name when accounts exist but none is active.
    QString name = localized("Konto wählen");
    for (const AccountMenuEntry& entry : std::as_const(accounts)) {
        if (entry.active) {
            name = entry.title;
            break;
        }
    }
    // The cut name is what the key shows, at 10 characters in a short plan and 26 otherwise; the
    // key also gets the full name as its value.
    const StyledText text =
        barText::styled(shortened(name, shortAccount ? 10 : 26), false, 11, ColorTheme::current().fg);
    const BarPart key = keyPart({text, std::nullopt, localized("Aktives Konto"), name,
                                 [view = QPointer(this)] {
                                     if (view)
                                         view->showAccountMenu();
                                 }},
                                content);
    // The closure holds a plain this, unlike the click action above with its QPointer, so it must
    // run while the view exists.
    return BarPart{key.width, [this, key, content](double& x) {
                       const double right = x;
                       key.draw(x);
                       // Drawing moves x to the key's left edge minus its gap of 4; adding 4 gives
                       // the cap's edge back. If x goes from 200 to 116, the cap runs from 120 to
                       // 200. showAccountMenu opens the menu at this rectangle, in logical points.
                       const double capLeft = x + 4;
                       accountRect = QRectF(capLeft, snapToPoint(content.center().y() - 10), right - capLeft, 20);
                   }};
}

// Builds a fresh menu from the current accounts and hands it to the caller, who owns it. The
// handlers use the menu as their context, so they are disconnected when it is destroyed.
std::unique_ptr<QMenu> StatusBarView::accountMenu() const
{
    auto menu = std::make_unique<QMenu>();
    // Guards the handlers against the view being gone by the time an entry is triggered.
    const QPointer view(const_cast<StatusBarView*>(this));
    for (const AccountMenuEntry& entry : accounts) {
        const QString title = entry.detail.isEmpty() ? entry.title : entry.title + QStringLiteral("   ") + entry.detail;
        QAction* item = menu->addAction(menuTitle(title));
        // Only the active entry carries a mark; the others show no empty box.
        item->setCheckable(entry.active);
        item->setChecked(entry.active);
        // The id travels with the action, so a later change to the accounts list cannot make the
        // entry switch to a different account.
        item->setData(entry.id);
        connect(item, &QAction::triggered, menu.get(), [view, item] {
            const QVariant id = item->data();
            if (view && view->onSwitchAccount && id.typeId() == QMetaType::QString)
                view->onSwitchAccount(id.toString());
        });
    }
    menu->addSeparator();
    QAction* autoswitchItem = menu->addAction(localized("Automatisch wechseln bei Limit"));
    autoswitchItem->setCheckable(true);
    autoswitchItem->setChecked(autoswitch);
    // Takes a pointer to the callback member and not a copy of the callback, so the one set at the
    // time of the click is called, and an unset one is skipped.
    const auto call = [view](std::function<void()> StatusBarView::* field) {
        return [view, field] {
            if (view && view->*field)
                (view->*field)();
        };
    };
    connect(autoswitchItem, &QAction::triggered, menu.get(), call(&StatusBarView::onToggleAutoswitch));
    connect(menu->addAction(localized("Konto hinzufügen …")), &QAction::triggered, menu.get(),
            call(&StatusBarView::onAddAccount));
    connect(menu->addAction(localized("Konten verwalten …")), &QAction::triggered, menu.get(),
            call(&StatusBarView::onManageAccounts));
    return menu;
}

void StatusBarView::showAccountMenu()
{
    const double scale = currentUIScale();
    // exec blocks until the menu closes, so the local pointer keeps it alive for that long and
    // deletes it afterwards.
    std::unique_ptr<QMenu> menu = accountMenu();
    // accountRect is in logical points, while mapToGlobal expects widget pixels; hence the scale.
    const QPointF corner(accountRect.left() * scale, accountRect.bottom() * scale);
    menu->exec(mapToGlobal(corner.toPoint()));
}

// Collects the rows the settings allow. The names must match the strings in BarPlan::usage,
// because usageParts and hiddenUsageSummary pick rows by them. The weekly row alone gets a pace to
// compare with; the fable row shares its reset time.
QList<UsageRow> StatusBarView::usageRows() const
{
    QList<UsageRow> rows;
    if (Settings::barUsageFable())
        rows.append({QStringLiteral("fable"), m_usage.fable, m_usageFrom.fable, localized("Fable-Kontingent"),
                     std::nullopt, m_usage.weeklyResets});
    if (Settings::barUsageWeekly())
        rows.append({QStringLiteral("7d"), m_usage.weekly, m_usageFrom.weekly,
                     localized("Claude-Nutzung der letzten 7 Tage"), m_usage.weeklyPace(m_clock->now()),
                     m_usage.weeklyResets});
    // An Ultra login has no five-hour window: its setting does not matter then.
    if (showSession && Settings::barUsageSession())
        rows.append({QStringLiteral("5h"), m_usage.session, m_usageFrom.session,
                     localized("Claude-Nutzung der letzten 5 Stunden"), std::nullopt, m_usage.sessionResets});
    return rows;
}

std::optional<qint64> StatusBarView::shownPercent(const UsageRow& row) const
{
    // Interpolates between the old and the new figure while a progress is set: from 40 to 60 at
    // 0.25 shows 45. Without a progress or a starting value the final figure is shown at once.
    if (!row.pct || !m_usageProgress || !row.from)
        return row.pct;
    return *row.from + qint64(std::round(double(*row.pct - *row.from) * *m_usageProgress));
}

QString StatusBarView::shownFigure(const UsageRow& row) const
{
    return percentText(shownPercent(row));
}

QList<BarPart> StatusBarView::usageParts(const BarPlan& plan, const QRectF& content)
{
    const TimePoint now = m_clock->now();
    // The age is one for all rows: an old measurement adds its note to every tooltip and takes the
    // usage colours away.
    const std::optional<qint64> age = barText::usageAgeMinutes(usageMeasured, now);
    const QString staleText =
        age ? QStringLiteral(" · ") + localized("Stand von vor %1 min").arg(*age) : QString();
    const QColor muted = ColorTheme::current().muted;
    const auto base = [&](const QString& text) { return barText::styled(text, false, 11.5, muted); };
    QList<BarPart> runs;
    for (const UsageRow& row : usageRows()) {
        if (!plan.usage.contains(row.name))
            continue;
        QList<StyledText> value;
        // The pace goes before the figure as a muted piece of the same value: pace 50 and usage 62
        // read "50%/62%".
        if (row.plan && row.pct)
            value << base(QString::number(*row.plan) + QStringLiteral("%/"));
        const std::optional<qint64> shown = shownPercent(row);
        StyledText figure = base(percentText(shown));
        // The colour follows the figure on show, so it can change during the animation. The
        // tooltip below uses the final figure.
        if (shown && !age)
            figure.color = barText::usageColor(*shown, row.plan);
        value << figure;
        runs << runPart({{{base(row.name)}, value},
                         barText::usageRowText(row) + barText::resetSuffix(row.reset, now) + staleText,
                         std::nullopt,
                         std::nullopt,
                         {}},
                        content);
    }
    return runs;
}

QString StatusBarView::hiddenUsageSummary(const QSet<QString>& shown) const
{
    const QList<UsageRow> rows = usageRows();
    QString summary;
    // Walks the rows backwards, so 5h comes before 7d and fable: " · 5h 42% · 7d 61%". It takes
    // the final percentages, not the animated ones.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (!shown.contains(row->name))
            summary += QStringLiteral(" · ") + row->name + QLatin1Char(' ') + percentText(row->pct);
    }
    return summary;
}

}  // namespace quenmar
