#pragma once

#include <QKeyEvent>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace quenmar {

// What the user types for a tile whose terminal does not run yet (the first
// moments after a start, while the session's process is being started):
// kept in the order typed, up to a limit, until the terminal runs.
class TypeAhead {
public:
    // Key presses, over all tiles: far more than anyone types while a
    // terminal starts, far less than would matter to memory.
    static constexpr qsizetype limit = 4096;

    // False when the limit is reached; the key is not kept.
    bool hold(const QString& key, const QKeyEvent& event);
    QStringList keys() const;
    // Types what is held for the key into the terminal, in order, and
    // forgets it.
    void deliver(const QString& key, QWidget& terminal);
    void drop(const QString& key);

private:
    std::map<QString, std::vector<std::unique_ptr<QKeyEvent>>> m_held;
    qsizetype m_count = 0;
};

}  // namespace quenmar
