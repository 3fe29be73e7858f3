/*
 * Builds one page of shortcut rows and narrows it to what a search asks for. The static functions
 * decide which actions belong to a page and which of them match; the constructor makes one row per
 * action, and refilter turns the matches into row positions for the table. It runs at the end of
 * the constructor and again whenever the model's revision changes, because the keys are part of
 * the searched text.
 */
#include "settings/HotkeySettings.h"

#include "platform/Localized.h"
#include "settings/HotkeyRow.h"
#include "settings/SettingsHeading.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsTable.h"
#include "ui/CapsLabel.h"
#include "ui/ListFilter.h"
#include "ui/TextSearch.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quenmar {

namespace {

// Empty for an unbound action, so a search by keys can't find it but its title and help still can.
QString bindingText(const std::map<HotkeyAction, Hotkey>& bindings, HotkeyAction action)
{
    const auto found = bindings.find(action);
    if (found == bindings.end() || found->second.isEmpty())
        return {};
    return Hotkey::displayString(found->second.mods, found->second.key);
}

}  // namespace

// The tiles page takes whatever the navigation page leaves over, in the order of allCases, so an
// action added there without being listed below still gets a row. The inner call asks for
// navigation, which doesn't call back.
QList<HotkeyAction> HotkeySettings::actions(Part part)
{
    if (part == Part::tiles) {
        const QList<HotkeyAction> moves = actions(Part::navigation);
        QList<HotkeyAction> rest;
        for (HotkeyAction action : HotkeyAction::allCases()) {
            if (!moves.contains(action))
                rest.append(action);
        }
        return rest;
    }
    QList<HotkeyAction> moves{HotkeyAction::focusLeft,   HotkeyAction::focusRight,  HotkeyAction::focusUp,
                              HotkeyAction::focusDown,   HotkeyAction::nextSession, HotkeyAction::prevSession,
                              HotkeyAction::lastSession, HotkeyAction::previewNext, HotkeyAction::previewPrev,
                              HotkeyAction::nextWaiting};
    // The actions with a focus index come between the fixed moves and the three focus targets; the
    // order here is the order of the rows.
    for (HotkeyAction action : HotkeyAction::allCases()) {
        if (action.focusIndex())
            moves.append(action);
    }
    moves.append({HotkeyAction::focusSidebar, HotkeyAction::focusWorkspace, HotkeyAction::focusRightSidebar});
    return moves;
}

QString HotkeySettings::partTitle(Part part)
{
    return part == Part::navigation ? localized("Navigation") : localized("Kacheln verwalten");
}

QList<HotkeyAction> HotkeySettings::visibleActions(Part part, const QStringList& words)
{
    const QList<HotkeyAction> all = actions(part);
    if (words.isEmpty() || matchesEveryWord(partTitle(part) + u' ' + localized("Tastenkürzel"), words))
        return all;
    const auto bindings = Hotkey::currentBindings();
    QList<HotkeyAction> shown;
    for (HotkeyAction action : all) {
        // Joined into one text, so a search may combine a word of the title with one of the help
        // or the keys.
        const QString text = action.title() + u' ' + action.help() + u' ' + bindingText(bindings, action);
        if (matchesEveryWord(text, words))
            shown.append(action);
    }
    return shown;
}

HotkeySettings::HotkeySettings(SettingsModel& model, Part part, QWidget* parent) : SettingsBlock(parent), m_part(part)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (part == Part::navigation) {
        m_heading = new SettingsHeading(localized("Tastenkürzel"),
                                        localized("Kürzel anklicken, Tasten drücken · %1 entfernt")
                                            .arg(Hotkey::displayString(0, QStringLiteral("⌫"))),
                                        this);
        stack->addWidget(m_heading);
    }
    m_partLabel = new CapsLabel(partTitle(part).toUpper(), true, false, this);
    auto* title = new QHBoxLayout;
    // The navigation part has the heading above this label and needs no top margin; the tiles part
    // has none and gets 14.
    title->setContentsMargins(16, part == Part::tiles ? 14 : 0, 16, 4);
    title->addWidget(m_partLabel);
    stack->addLayout(title);

    QList<QWidget*> rows;
    for (HotkeyAction action : actions(part))
        rows.append(new HotkeyRow(model, action));
    m_table = new SettingsTable(rows, this);
    auto* inset = new QHBoxLayout;
    inset->setContentsMargins(16, 0, 16, 0);
    inset->addWidget(m_table);
    stack->addLayout(inset);
    // A new binding may bring an action into the search or out of it.
    connect(&model, &SettingsModel::revisionChanged, this, &HotkeySettings::refilter);
    refilter();
}

HotkeyRow* HotkeySettings::rowFor(HotkeyAction action) const
{
    for (QWidget* row : m_table->rows()) {
        // The cast relies on the constructor putting nothing but HotkeyRows into the table;
        // refilter does the same.
        auto* hotkeyRow = static_cast<HotkeyRow*>(row);
        if (hotkeyRow->action() == action)
            return hotkeyRow;
    }
    // Reached for an action that belongs to the other part.
    return nullptr;
}

void HotkeySettings::refilter()
{
    if (!filter() || !filter()->isActive()) {
        m_table->showAll();
        // Without a search this reports 0 and false; a search that finds nothing reports 0 and
        // true.
        publish(0, false);
        return;
    }
    const QList<HotkeyAction> shown = visibleActions(m_part, searchWords(filter()->query().trimmed()));
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < m_table->rows().size(); ++i) {
        if (shown.contains(static_cast<HotkeyRow*>(m_table->rows()[i])->action()))
            positions.append(i);
    }
    m_table->showOnly(positions);
    publish(static_cast<int>(shown.size()), shown.isEmpty());
}

}  // namespace quenmar
