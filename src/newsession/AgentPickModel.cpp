/*
 * Holds the agents on offer, the part of them left by the filter, and the selected row as an index
 * into that part. Typing, moving and clicking change this state and emit changed, and confirm
 * hands the selected agent to onPick. Each filter run starts again from the full list, so
 * shortening the query brings rows back.
 */
#include "newsession/AgentPickModel.h"

#include "model/FuzzyMatch.h"

#include <QApplication>

#include <algorithm>

namespace quenmar {

AgentPickModel::AgentPickModel(QString folder, QList<Option> options, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_options(std::move(options)), m_list(m_options)
{
    beep = [] { QApplication::beep(); };
}

QString AgentPickModel::label(AgentKind kind)
{
    return kind == AgentKind::pi ? QStringLiteral("Pi") : QStringLiteral("Claude");
}

QList<AgentPickModel::Option> AgentPickModel::orderAgentOptions(const QList<Option>& options, AgentKind preferred)
{
    QList<Option> ordered = options;
    std::stable_partition(ordered.begin(), ordered.end(),
                          [preferred](const Option& option) { return option.kind == preferred; });
    return ordered;
}

void AgentPickModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    refilter();
    emit changed();
}

void AgentPickModel::setDetail(AgentKind kind, const QString& detail)
{
    bool found = false;
    // The two lists hold separate copies. Updating just the filtered one would let the next
    // refilter bring the old detail back.
    for (QList<Option>* options : {&m_options, &m_list})
        for (Option& option : *options)
            if (option.kind == kind && option.detail != detail) {
                option.detail = detail;
                found = true;
            }
    if (found)
        emit changed();
}

void AgentPickModel::refilter()
{
    // Only the match uses the trimmed text; m_query keeps what was typed, so a view writing it
    // back does not swallow a trailing blank.
    const QString filter = m_query.trimmed();
    if (filter.isEmpty()) {
        m_list = m_options;
    } else {
        m_list.clear();
        for (const Option& option : std::as_const(m_options))
            if (fuzzyMatch(filter, label(option.kind)))
                m_list.append(option);
    }
    // An index kept from a longer list could lie past the end of the new one.
    m_selected = 0;
}

void AgentPickModel::move(int step)
{
    // The selection stops at both ends instead of wrapping. The inner max keeps the upper bound at
    // 0 for an empty list, since std::clamp needs low ≤ high.
    const int selected = std::clamp(m_selected + step, 0, std::max<int>(0, int(m_list.size()) - 1));
    if (selected == m_selected)
        return;
    m_selected = selected;
    emit changed();
}

void AgentPickModel::pick(int index)
{
    if (index < 0 || index >= m_list.size())
        return;
    if (index != m_selected) {
        m_selected = index;
        emit changed();
    }
    confirm();
}

void AgentPickModel::confirm()
{
    if (m_selected < 0 || m_selected >= m_list.size()) {
        beep();
        return;
    }
    if (onPick)
        onPick(m_list[m_selected].kind);
}

}  // namespace quenmar
