/*
 * Shows a DialogFootData as a bar and runs its action. The click looks up m_foot when it happens,
 * so setFoot can exchange the action without touching a widget. The private show writes texts,
 * font and colour, and runs again from m_foot when the theme changes.
 */
#include "ui/DialogFootBar.h"

#include "platform/Localized.h"
#include "ui/ColorTheme.h"
#include "ui/ElidedLabel.h"
#include "ui/InstrumentKeyStyle.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/MonoFont.h"
#include "ui/SeamLine.h"
#include "ui/ThemeNotifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quenmar {

DialogFootBar::DialogFootBar(DialogFootData foot, QWidget* parent)
    : QWidget(parent), m_hint(new ElidedLabel({}, this)),
      m_button(new InstrumentKeyStyle(QString(), KeyRole::primary, false, this))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new SeamLine(this));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    // A long hint gives way to the button: two lines, then "…".
    m_hint->setMaxLines(2);
    // The hint's own width counts for nothing, so a long one cannot widen the bar; the stretch
    // gives it what the button leaves.
    m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_hint, 1);
    row->addWidget(m_button);
    stack->addLayout(row);
    KeyboardFocusRing::attach(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_foot.action)
            m_foot.action();
    });
    // Has to come before the next line, which moves the texts out of `foot`.
    show(foot);
    m_foot = std::move(foot);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { show(m_foot); });
}

void DialogFootBar::setFoot(DialogFootData foot)
{
    // The newest action always runs, even when hint and button stayed.
    if (!(foot == m_foot))
        show(foot);
    m_foot = std::move(foot);
}

// This name hides QWidget::show() for callers that hold a DialogFootBar pointer; they can use
// setVisible(true).
void DialogFootBar::show(const DialogFootData& foot)
{
    const ColorTheme theme = ColorTheme::current();
    m_hint->setText(foot.hint);
    m_hint->setFont(monoFont(false, 11 * currentUIScale()));
    QPalette palette = m_hint->palette();
    palette.setColor(QPalette::WindowText, theme.muted);
    m_hint->setPalette(palette);
    m_button->setText(localized("%1  ⏎").arg(foot.button));
}


}  // namespace quenmar
