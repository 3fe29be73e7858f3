#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace quenmar {

class StatsText;

// The lifetime counters, read from the profile's settings each time the
// section is refreshed: one line where they fit, else two columns.
class CountersSection : public QWidget {
    Q_OBJECT
public:
    struct Counter {
        QString id;
        qint64 value = 0;
        QString label;
        std::optional<double> date;
    };

    explicit CountersSection(QWidget* parent = nullptr);

    static QList<Counter> counters();
    // Reads the counters again.
    void refresh();
    QString sinceText() const;
    bool twoColumns() const;

private:
    StatsText* m_since;
    class Cells;
    Cells* m_cells;
};

}  // namespace quenmar
