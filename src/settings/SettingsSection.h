#pragma once

#include "settings/SettingsBlock.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

class SettingRow;
class SettingsHeading;
class SettingsTable;

// One titled section of settings rows, and its part in the overlay's
// search: when the search words all occur in the title and note, the whole
// section shows; otherwise only the rows whose search title matches; with
// none left, the section hides.
class SettingsSection : public SettingsBlock {
    Q_OBJECT
public:
    // Takes the rows, in order.
    SettingsSection(const QString& title, const QString& note, QList<QWidget*> rows, QWidget* parent = nullptr);

    // The positions of the rows a search for `words` shows; every row
    // without words. `rowTitles` holds each row's search title.
    static QList<qsizetype> shownRows(const QString& title, const QString& note,
                                      const QList<std::optional<QString>>& rowTitles, const QStringList& words);

    SettingsHeading& heading() const { return *m_heading; }
    SettingsTable& table() const { return *m_table; }
    QString title() const { return m_title; }

protected:
    // For pages that add their rows once built.
    SettingsSection(QWidget* parent, const QString& title, const QString& note);
    // Again for sections whose rows change: kept rows stay, the others go.
    void setRows(QList<QWidget*> rows);
    // The rows set last; none before the first `setRows`.
    QList<QWidget*> listedRows() const;

private:
    void refilter() override;

    QString m_title;
    QString m_note;
    SettingsHeading* m_heading;
    SettingsTable* m_table = nullptr;
};

}  // namespace quenmar
