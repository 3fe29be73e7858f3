#pragma once

#include "model/HotkeyAction.h"
#include "settings/SettingsBlock.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QLabel;

namespace quenmar {

class HotkeyRow;
class SettingsHeading;
class SettingsModel;
class SettingsTable;

// One of the two pages of keyboard shortcuts. The search shows the whole
// page when the words match its title with "Tastenkürzel", else the actions
// whose title, help or keys match.
class HotkeySettings : public SettingsBlock {
    Q_OBJECT
public:
    enum class Part { navigation, tiles };

    HotkeySettings(SettingsModel& model, Part part, QWidget* parent = nullptr);

    static QList<HotkeyAction> actions(Part part);
    static QString partTitle(Part part);
    // The actions of `part` a search for `words` shows, in order; all without words.
    static QList<HotkeyAction> visibleActions(Part part, const QStringList& words);

    Part part() const { return m_part; }
    // None on the tiles part.
    SettingsHeading* heading() const { return m_heading; }
    QLabel* partLabel() const { return m_partLabel; }
    SettingsTable& table() const { return *m_table; }
    HotkeyRow* rowFor(HotkeyAction action) const;

private:
    void refilter() override;

    Part m_part;
    SettingsHeading* m_heading = nullptr;
    QLabel* m_partLabel;
    SettingsTable* m_table;
};

}  // namespace quenmar
