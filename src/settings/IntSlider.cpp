/*
 * Maps a stored number to whole slider positions and back. A move arrives in sliderMoved, is
 * snapped by write and goes either straight to the binding or into the draft, which endEditing
 * stores on release. The other way, refresh reads the binding and sets the handle, with m_syncing
 * keeping that from counting as a move.
 */
#include "settings/IntSlider.h"

#include "settings/SettingsText.h"
#include "ui/ColorTheme.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/ThemeNotifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QSlider>

#include <cmath>

namespace quenmar {

IntSlider::IntSlider(SettingsBinding<double> value, Scale scale, QWidget* parent)
    : QWidget(parent), m_binding(std::move(value)), m_scale(std::move(scale)),
      m_slider(new QSlider(Qt::Horizontal, this)), m_value(settingsLabel({}, this))
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    m_slider->setRange(static_cast<int>(std::round(m_scale.lower)), static_cast<int>(std::round(m_scale.upper)));
    // QSlider takes whole steps only; a step of 0.4 would round to 0 and is raised to 1.
    const int step = std::max(1, static_cast<int>(std::round(m_scale.step)));
    m_slider->setSingleStep(step);
    m_slider->setPageStep(step);
    KeyboardFocusRing::attach(m_slider);
    line->addWidget(m_slider, 1);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(m_value, 0);
    // Connected after setRange, which may itself move the value, so building the slider writes
    // nothing.
    connect(m_slider, &QSlider::valueChanged, this, &IntSlider::sliderMoved);
    connect(m_slider, &QSlider::sliderReleased, this, &IntSlider::endEditing);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &IntSlider::restyle);
    restyle();
    refresh();
}

double IntSlider::shownNumber() const
{
    if (draft)
        return *draft;
    // Rounding matters because numberText cuts off decimals: 0.29 × 100 comes out just below 29
    // and would read as 28.
    return std::round(m_binding.get() * m_scale.factor);
}

QString IntSlider::valueText() const
{
    return numberText(shownNumber());
}

QString IntSlider::numberText(double number) const
{
    return QStringLiteral("%1 %2").arg(static_cast<long long>(number)).arg(m_scale.unit);
}

void IntSlider::write(double position)
{
    // With a step of 5, position 47 becomes 45 and 48 becomes 50; a factor of 100 then stores 0.45
    // or 0.5. Neither step nor factor may be 0.
    const double snapped = std::round(position / m_scale.step) * m_scale.step;
    if (m_scale.live)
        m_binding.set(snapped / m_scale.factor);
    else
        draft = snapped;
    m_value->setText(valueText());
}

void IntSlider::endEditing()
{
    if (!draft)
        return;
    const double number = *draft;
    // Cleared before the write, so a refresh from here on shows the stored number.
    draft.reset();
    m_binding.set(number / m_scale.factor);
    refresh();
}

void IntSlider::sliderMoved(int position)
{
    if (m_syncing)
        return;
    write(position);
    if (!m_slider->isSliderDown())
        endEditing();
}

void IntSlider::refresh()
{
    // A handle being dragged is left where it is; only the label is updated.
    if (!draft && !m_slider->isSliderDown()) {
        m_syncing = true;
        m_slider->setValue(static_cast<int>(shownNumber()));
        m_syncing = false;
    }
    m_value->setText(valueText());
}

void IntSlider::restyle()
{
    const ColorTheme theme = ColorTheme::current();
    // The font has to be set before it is measured below.
    styleSettingsText(m_value, 12, theme.fg);
    // The frame is 60 wide, unless the widest number with its unit needs
    // more ("50000 Zeilen"): a cut-off value would read as another one.
    const QFontMetrics metrics(m_value->font());
    int widest = 0;
    for (const double bound : {m_scale.lower, m_scale.upper})
        widest = std::max(widest, metrics.horizontalAdvance(numberText(bound)));
    m_value->setFixedWidth(std::max(static_cast<int>(std::round(60 * currentUIScale())), widest + 1));
    QPalette palette = m_slider->palette();
    palette.setColor(QPalette::Highlight, theme.accent);
    m_slider->setPalette(palette);
}

}  // namespace quenmar
