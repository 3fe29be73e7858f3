#include "ui/DialogFootBar.h"

#include "platform/Localized.h"
#include "ui/KitStandIn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace quenmar {

DialogFootBar::DialogFootBar(DialogFootData foot, QWidget* parent)
    : QWidget(parent), m_hint(new QLabel(this)), m_button(new QPushButton(this))
{
    auto* row = new QHBoxLayout(this);
    // Two points above the row belong to the seam.
    row->setContentsMargins(16, 10 + 2, 16, 10);
    row->setSpacing(12);
    row->addWidget(m_hint);
    row->addStretch(1);
    row->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_foot.action)
            m_foot.action();
    });
    show(foot);
    m_foot = std::move(foot);
}

void DialogFootBar::setFoot(DialogFootData foot)
{
    // The newest action always runs, even when hint and button stayed.
    if (!(foot == m_foot))
        show(foot);
    m_foot = std::move(foot);
}

void DialogFootBar::show(const DialogFootData& foot)
{
    const kitstandin::Roles theme = kitstandin::roles();
    m_hint->setText(foot.hint);
    QPalette palette = m_hint->palette();
    palette.setColor(QPalette::WindowText, theme.muted);
    m_hint->setPalette(palette);
    m_button->setText(localized("%1  ⏎").arg(foot.button));
}

void DialogFootBar::paintEvent(QPaintEvent*)
{
    const kitstandin::Roles theme = kitstandin::roles();
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1), QColor::fromRgbF(0, 0, 0, theme.dark ? 0.6f : 0.13f));
    painter.fillRect(QRectF(0, 1, width(), 1), QColor::fromRgbF(1, 1, 1, theme.dark ? 0.05f : 0.65f));
}

}  // namespace quenmar
