#pragma once

#include "settings/SettingsBinding.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QSlider;

namespace quenmar {

// A slider over whole shown numbers with the number and its unit beside it.
// The shown number is the stored value × `factor`, snapped to `step`. A live
// slider writes every step while it is dragged; another keeps the drag as a
// draft and writes once when the drag ends. A change without a drag (keys,
// a click on the track, the wheel) is one whole edit, written at once.
class IntSlider : public QWidget {
    Q_OBJECT
public:
    struct Scale {
        double lower = 0;
        double upper = 100;
        double step = 1;
        double factor = 1;
        QString unit;
        bool live = false;
    };

    IntSlider(SettingsBinding<double> value, Scale scale, QWidget* parent = nullptr);

    // The number of an unfinished drag of a slider that is not live.
    std::optional<double> draft;

    double shownNumber() const;
    QString valueText() const;
    // The slider reported this position.
    void write(double position);
    // The user stopped changing the slider.
    void endEditing();

    QSlider* slider() const { return m_slider; }
    QLabel* valueLabel() const { return m_value; }

public slots:
    // Reads the binding again.
    void refresh();

private:
    void restyle();
    QString numberText(double number) const;
    void sliderMoved(int position);

    SettingsBinding<double> m_binding;
    Scale m_scale;
    QSlider* m_slider;
    QLabel* m_value;
    bool m_syncing = false;
};

}  // namespace quenmar
