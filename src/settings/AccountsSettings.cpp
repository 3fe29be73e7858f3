/*
 * Keeps a table of account rows, an optional add row and fixed setting rows in line with the
 * settings model. The model's signals all lead to follow(), which reuses the rows of accounts that
 * stay, makes rows for new ones and replaces the table only when its rows or labels differ. Key
 * presses act on the model alone; the page changes when the model signals back. m_accounts holds
 * the widgets by account id, m_order their order, and m_shownRows what was last put in the table.
 */
#include "settings/AccountsSettings.h"

#include "platform/Localized.h"
#include "settings/IntSlider.h"
#include "settings/SettingsButtons.h"
#include "settings/SettingsText.h"
#include "ui/ColorTheme.h"
#include "ui/ElidedLabel.h"
#include "ui/ThemeNotifier.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace quenmar {

QString AccountsSettings::rowLabel(const Account& account)
{
    const std::optional<QString> plan = account.planLabel();
    return plan ? account.displayName() + QStringLiteral(" · ") + *plan : account.displayName();
}

bool AccountsSettings::offersAdding(const QList<Account>& accounts, const std::optional<QString>& currentEmail)
{
    if (!currentEmail)
        return true;
    return std::none_of(accounts.begin(), accounts.end(),
                        [&](const Account& account) { return account.email == currentEmail; });
}

AccountsSettings::AccountsSettings(SettingsModel& model, QWidget* parent)
    : SettingsPage(model, localized("Konten"), localized("mehrere Claude-Accounts, Umschalten ohne neues Login"),
                   parent)
{
    // The add row, the failure label and the setting rows must exist before the first follow(),
    // which uses all three.
    m_addRow = makeAddRow();
    m_addingFailure = settingsLabel({}, this, true);
    // Indented as the rows' titles are.
    m_addingFailure->setContentsMargins(10, 0, 10, 6);
    m_addingFailure->hide();
    m_settingRows = {
        onOff(localized("Automatisch wechseln bei Limit"),
              model.binding(&Settings::autoSwitchEnabled, &Settings::setAutoSwitchEnabled)),
        slider(localized("Umschalten ab Auslastung"),
               new IntSlider(settingsDoubleBinding(
                                 model.binding(&Settings::autoSwitchThreshold, &Settings::setAutoSwitchThreshold)),
                             {50, 99, 1, 1, QStringLiteral("%"), true})),
        onOff(localized("Wechsel-Meldung anzeigen"),
              model.binding(&Settings::autoSwitchNotice, &Settings::setAutoSwitchNotice)),
        onOff(localized("Warnen bei zu schnellem 7-Tage-Verbrauch"),
              model.binding(&Settings::autoSwitchPaceWarning, &Settings::setAutoSwitchPaceWarning)),
        onOff(localized("Nach Wochentempo verteilen"),
              model.binding(&Settings::autoSwitchOnPace, &Settings::setAutoSwitchOnPace)),
        onOff(localized("5-Stunden-Limit in der Leiste (bei Ultra nie)"),
              model.binding(&Settings::barUsageSession, &Settings::setBarUsageSession)),
        onOff(localized("7-Tage-Limit in der Leiste"),
              model.binding(&Settings::barUsageWeekly, &Settings::setBarUsageWeekly)),
        onOff(localized("Fable-Kontingent in der Leiste"),
              model.binding(&Settings::barUsageFable, &Settings::setBarUsageFable)),
    };
    // The three signals share one slot because follow() reads everything afresh from the model, so
    // it does not matter which of them came or in what order.
    connect(&model, &SettingsModel::accountsChanged, this, &AccountsSettings::follow);
    connect(&model, &SettingsModel::currentEmailChanged, this, &AccountsSettings::follow);
    connect(&model, &SettingsModel::addingFailureChanged, this, &AccountsSettings::follow);
    // A theme change needs new text styles only; the rows stay as they are.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &AccountsSettings::restyle);
    // Fills the table for the first time; until a signal came, it would otherwise stay empty.
    follow();
}

AccountsSettings::AccountRow AccountsSettings::makeAccountRow(const QString& id)
{
    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // The operations run later, on the model: a row gone by then does not matter.
    const auto onModel = [owner = QPointer(&model()), id](void (SettingsModel::*operation)(const QString&)) {
        return [owner, id, operation] {
            if (owner)
                (owner->*operation)(id);
        };
    };
    // The row pointer starts as null because the row is built around the finished control; it is
    // set at the end, before the entry is returned.
    AccountRow entry{nullptr, settingsLabel(localized("aktiv"), control),
                     settingsKeyButton(localized("Wechseln"), onModel(&SettingsModel::switchAccount)),
                     settingsKeyButton(localized("Entfernen"), onModel(&SettingsModel::removeAccount))};
    line->addWidget(entry.active, 0, Qt::AlignVCenter);
    line->addWidget(entry.switchKey, 0, Qt::AlignVCenter);
    // The stretch keeps the mark and the switch key at the left and the remove key at the right.
    // follow() hides either the mark or the switch key, so the two take turns in one place.
    line->addStretch(1);
    line->addSpacing(8);
    line->addWidget(entry.removeKey, 0, Qt::AlignVCenter);
    // The title is empty here; follow() sets it, for new and for kept rows alike.
    entry.row = new SettingRow({}, control, this);
    return entry;
}

// Besides returning the row, this sets m_email and m_add, which follow(), restyle() and the
// accessors rely on.
SettingRow* AccountsSettings::makeAddRow()
{
    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_email = settingsLabel({}, control);
    // A long address is cut, never the key.
    m_email->setMinimumWidth(1);
    line->addWidget(m_email, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addSpacing(8);
    m_add = settingsKeyButton(localized("Hinzufügen"), [owner = QPointer(&model())] {
        if (owner)
            owner->addCurrentLogin();
    });
    line->addWidget(m_add, 0, Qt::AlignVCenter);
    return new SettingRow(localized("Angemeldeten Account hinzufügen"), control, this);
}

QList<SettingRow*> AccountsSettings::accountRows() const
{
    QList<SettingRow*> rows;
    // The hash has no order of its own, so the ids in m_order lead. follow() fills both together,
    // which gives each id here an entry.
    for (const QString& id : m_order)
        rows.append(m_accounts.value(id).row);
    return rows;
}

SettingRow* AccountsSettings::addRow() const
{
    // The row itself exists all the time; m_adding tells whether it is in the table.
    return m_adding ? m_addRow : nullptr;
}

// Compares row pointers one by one, as the table is keyed by id. The result points into m_accounts
// and must not be kept across a follow(), which replaces that hash.
const AccountsSettings::AccountRow* AccountsSettings::find(const SettingRow* row) const
{
    for (const AccountRow& entry : m_accounts) {
        if (entry.row == row)
            return &entry;
    }
    return nullptr;
}

QLabel* AccountsSettings::activeMark(const SettingRow* row) const
{
    // Null for a row that belongs to no account, such as the add row. For an account's row the
    // label is returned even while it is hidden.
    const AccountRow* entry = find(row);
    return entry ? entry->active : nullptr;
}

QAbstractButton* AccountsSettings::switchButton(const SettingRow* row) const
{
    const AccountRow* entry = find(row);
    return entry ? entry->switchKey : nullptr;
}

QAbstractButton* AccountsSettings::removeButton(const SettingRow* row) const
{
    const AccountRow* entry = find(row);
    return entry ? entry->removeKey : nullptr;
}

// Works in three steps: collect the wanted rows into local tables while updating their contents,
// take those tables over as members, then rebuild the visible table if it differs from
// m_shownRows. The contents are thus up to date even when the rebuild is skipped.
void AccountsSettings::follow()
{
    const QList<Account>& accounts = model().accountList();
    // The cast is unchecked: the first entry of m_settingRows has to be a SettingRow. Its width
    // stands for the whole column.
    const int controlWidth = static_cast<SettingRow*>(m_settingRows.first())->controlWidth();
    QHash<QString, AccountRow> kept;
    QList<QString> order;
    QList<QWidget*> rows;
    // A new label may bring a row into the search or out of it.
    bool relabelled = false;
    for (const Account& account : accounts) {
        // The first account with an id wins. A second one would find its row already taken out of
        // m_accounts and get another row under the same key.
        if (kept.contains(account.id))
            continue;
        // A row keeps its widgets, and so the keyboard focus, while its account stays.
        const AccountRow entry = m_accounts.contains(account.id) ? m_accounts.take(account.id)
                                                                 : makeAccountRow(account.id);
        const QString label = rowLabel(account);
        // Compared before the title is overwritten below, or the difference would be lost. One
        // changed label is enough to set the flag for the whole pass.
        relabelled |= entry.row->searchTitle != label;
        entry.row->titleLabel()->setText(label);
        entry.row->searchTitle = label;
        // Rows made after the columns set the width take it from their neighbours.
        entry.row->setControlWidth(controlWidth);
        // Exactly one of the mark and the switch key shows in each row.
        const bool active = account.id == model().activeAccountId();
        entry.active->setHidden(!active);
        entry.switchKey->setHidden(active);
        kept.insert(account.id, entry);
        order.append(account.id);
        rows.append(entry.row);
    }
    // Rows of accounts gone stay in the old table and go with it.
    m_accounts = std::move(kept);
    m_order = std::move(order);

    const std::optional<QString> email = model().currentEmail();
    m_email->setText(email.value_or(QString()));
    m_email->setHidden(!email);
    m_adding = offersAdding(accounts, email);
    if (m_adding) {
        m_addRow->setControlWidth(controlWidth);
        rows.append(m_addRow);
    } else {
        m_addRow->hide();
        // With the page as its parent again, the row does not depend on the table it was in and is
        // there when adding is offered next.
        m_addRow->setParent(this);
    }
    m_addingFailure->setText(model().addingFailure());
    // The failure shows only together with the add row: a text still held by the model stays
    // hidden once adding is no longer offered.
    if (m_adding && !model().addingFailure().isEmpty()) {
        rows.append(m_addingFailure);
    } else {
        m_addingFailure->hide();
        m_addingFailure->setParent(this);
    }
    rows.append(m_settingRows);
    // Has to come after m_accounts is replaced, as the marks of rows just made get their style
    // here.
    restyle();
    // A switch changes no row: the table and the keyboard focus stay.
    if (rows == m_shownRows && !relabelled)
        return;
    // Moving to the new table takes the focus from a key that stays.
    const QPointer<QWidget> focused = isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : nullptr;
    // Set before keepTabOrder(), which walks this list.
    m_shownRows = rows;
    setRows(rows);
    keepTabOrder();
    // The pointer is null if the widget was deleted meanwhile. A key that is now hidden, or whose
    // row has left the page, does not get the focus back; whether the page itself is on screen
    // plays no part in this test.
    if (focused && focused->isVisibleTo(this))
        focused->setFocus(Qt::OtherFocusReason);
}

void AccountsSettings::keepTabOrder()
{
    // Keys made while the overlay is open would come last in the window's
    // tab order: they follow the rows, after what comes before the page.
    QWidget* previous = nullptr;
    // Walks back to the nearest widget outside the page that takes Tab. Reaching the page again or
    // a window ends the search with no such widget.
    for (QWidget* w = previousInFocusChain(); w != this && !w->isWindow(); w = w->previousInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !isAncestorOf(w)) {
            previous = w;
            break;
        }
    }
    for (QWidget* row : m_shownRows) {
        for (QWidget* key : row->findChildren<QWidget*>()) {
            // Only the focus policy counts, not visibility, so a hidden switch key gets its place
            // too. This matters because follow() returns early on a mere switch and does not come
            // here again when that key appears.
            if (!(key->focusPolicy() & Qt::TabFocus))
                continue;
            // With a widget F before the page and the keys K1 and K2, the order becomes F, K1, K2.
            // Without F, K1 stays where it is and K2 follows it.
            if (previous)
                QWidget::setTabOrder(previous, key);
            previous = key;
        }
    }
}

void AccountsSettings::restyle()
{
    const ColorTheme& theme = ColorTheme::current();
    // as_const keeps the loop from detaching the hash.
    for (const AccountRow& entry : std::as_const(m_accounts))
        styleSettingsText(entry.active, 12, theme.accentText);
    styleSettingsText(m_email, 12, theme.muted);
    styleSettingsText(m_addingFailure, 12, theme.errorText);
}

}  // namespace quenmar
