#pragma once

#include <QWidget>

namespace quenmar {

class CountersSection;
class LimitsSection;
class PromptsSection;
class RangeButtons;
class StatsModel;
class StatsText;

// The statistics overlay: title with the range buttons, the limit and prompt
// sections of the model's snapshot, the lifetime counters and the key hints.
class StatsView : public QWidget {
    Q_OBJECT
public:
    explicit StatsView(StatsModel& model, QWidget* parent = nullptr);

    LimitsSection* limits() const { return m_limits; }
    PromptsSection* prompts() const { return m_prompts; }
    CountersSection* counters() const { return m_counters; }
    RangeButtons* rangeButtons() const { return m_ranges; }
    QString footerText() const;

private:
    void refresh();

    StatsModel& m_model;
    RangeButtons* m_ranges;
    LimitsSection* m_limits;
    PromptsSection* m_prompts;
    CountersSection* m_counters;
    StatsText* m_keys;
    StatsText* m_closeHint;
};

}  // namespace quenmar
