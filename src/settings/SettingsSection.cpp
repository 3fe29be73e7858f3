/*
 * Stacks a heading over a table of rows and decides which of the rows a search leaves visible. The
 * table is made by the first `setRows`, so until then there is nothing to filter. `refilter`
 * collects the rows' search titles, lets the static `shownRows` choose positions, applies them to
 * the table and publishes the result.
 */
#include "settings/SettingsSection.h"

#include "settings/SettingRow.h"
#include "settings/SettingsHeading.h"
#include "settings/SettingsTable.h"
#include "ui/ListFilter.h"
#include "ui/TextSearch.h"

#include <QVBoxLayout>

#include <algorithm>

namespace quenmar {

SettingsSection::SettingsSection(QWidget* parent, const QString& title, const QString& note)
    : SettingsBlock(parent), m_title(title), m_note(note), m_heading(new SettingsHeading(title, note, this))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_heading);
}

SettingsSection::SettingsSection(const QString& title, const QString& note, QList<QWidget*> rows, QWidget* parent)
    : SettingsSection(parent, title, note)
{
    setRows(std::move(rows));
}

void SettingsSection::setRows(QList<QWidget*> rows)
{
    if (m_table) {
        m_table->setRows(std::move(rows));
        // The table shows all of its rows after `setRows`, so a running search has to be applied
        // again.
        refilter();
        return;
    }
    m_table = new SettingsTable(std::move(rows), this);
    auto* inset = new QHBoxLayout;
    inset->setContentsMargins(16, 0, 16, 0);
    inset->addWidget(m_table);
    // The cast relies on the constructor having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(inset);
    refilter();
}

QList<QWidget*> SettingsSection::listedRows() const
{
    return m_table ? m_table->rows() : QList<QWidget*>();
}

QList<qsizetype> SettingsSection::shownRows(const QString& title, const QString& note,
                                            const QList<std::optional<QString>>& rowTitles, const QStringList& words)
{
    QList<qsizetype> shown;
    const bool all = words.isEmpty() || matchesEveryWord(title + u' ' + note, words);
    // A row without a title (a status, a reason, a progress) belongs to the
    // titled row above it and shows with it.
    bool above = all;
    // With the titles "Sounds", none, "Pfad" and the word "Sounds", which the section's title and
    // note lack, row 0 sets `above`, row 1 inherits it and row 2 clears it: the result is 0, 1. An
    // untitled row before the first titled one shows only when `all` is true.
    for (qsizetype i = 0; i < rowTitles.size(); ++i) {
        if (rowTitles[i])
            above = all || matchesEveryWord(*rowTitles[i], words);
        if (above)
            shown.append(i);
    }
    return shown;
}

void SettingsSection::refilter()
{
    if (!m_table)
        return;
    // Without an active search every row shows, yet zero hits are published, since nothing was
    // searched for.
    const bool active = filter() && filter()->isActive();
    if (!active) {
        m_table->showAll();
        publish(0, false);
        return;
    }
    QList<std::optional<QString>> titles;
    for (QWidget* row : m_table->rows()) {
        const auto* settingRow = qobject_cast<SettingRow*>(row);
        // Widgets that are no SettingRow count as untitled and follow the titled row above them.
        titles.append(settingRow ? settingRow->searchTitle : std::nullopt);
    }
    const QList<qsizetype> shown = shownRows(m_title, m_note, titles, searchWords(filter()->query().trimmed()));
    m_table->showOnly(shown);
    // Hits are the rows found by their titles.
    const auto hits = std::count_if(shown.begin(), shown.end(), [&](qsizetype i) { return titles[i].has_value(); });
    // Untitled rows show along but don't count: a titled row with its status row below is two
    // shown rows and one hit.
    publish(static_cast<int>(hits), shown.isEmpty());
}

}  // namespace quenmar
