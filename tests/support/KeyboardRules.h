#pragma once

// The three rules every built-in key of the application keeps on Linux,
// checked over a whole table of named combinations: a terminal program
// keeps its keys, the desktop keeps its own, and no two entries share one.
#include "model/KeyboardRules.h"

#include <QKeyCombination>
#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace quenmar::test {

using NamedKeys = std::vector<std::pair<QString, QKeyCombination>>;

// One line per broken rule; empty when the table keeps all three.
inline QStringList keyboardRuleViolations(const NamedKeys& table)
{
    QStringList broken;
    std::map<int, QString> taken;
    for (const auto& [name, combination] : table) {
        const QString keys = QKeySequence(combination).toString(QKeySequence::NativeText);
        if (terminalKeepsIt(combination))
            broken.append(name + QStringLiteral(": ") + keys + QStringLiteral(" belongs to the terminal"));
        if (desktopKeepsIt(combination))
            broken.append(name + QStringLiteral(": ") + keys + QStringLiteral(" belongs to the desktop"));
        const auto [at, added] = taken.emplace(combination.toCombined(), name);
        if (!added)
            broken.append(name + QStringLiteral(": ") + keys + QStringLiteral(" is also ") + at->second);
    }
    return broken;
}

}  // namespace quenmar::test
