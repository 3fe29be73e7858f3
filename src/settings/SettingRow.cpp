#include "settings/SettingRow.h"

#include "settings/SettingsText.h"
#include "ui/ColorTheme.h"
#include "ui/ElidedLabel.h"
#include "ui/ThemeNotifier.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quenmar {

SettingRow::SettingRow(const QString& title, QWidget* control, QWidget* parent)
    : QWidget(parent), searchTitle(title), m_title(new ElidedLabel(title, this)), m_control(control),
      m_controlFrame(new QWidget(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(12);
    // The title gives way to the control, never the other way round: it
    // wraps onto a second line and then ends in "…".
    m_title->setMaxLines(2);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addSpacing(12);
    auto* frame = new QHBoxLayout(m_controlFrame);
    frame->setContentsMargins(0, 0, 0, 0);
    control->setParent(m_controlFrame);
    frame->addWidget(control, 1, Qt::AlignVCenter);
    row->addWidget(m_controlFrame, 0, Qt::AlignVCenter);
    setControlWidth(defaultControlWidth);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &SettingRow::restyle);
    restyle();
}

void SettingRow::setControlWidth(int width)
{
    m_controlWidth = width;
    m_controlFrame->setFixedWidth(width);
}

void SettingRow::restyle()
{
    // The control takes the row's font unless it sets its own.
    styleSettingsText(this, 12, ColorTheme::current().fg);
    styleSettingsText(m_title, 12, ColorTheme::current().fg);
}

}  // namespace quenmar
