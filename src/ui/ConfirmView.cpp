/*
 * Lays out one question: title and optional text on top, then a footer whose box and Cancel button
 * exist only when the question calls for them. Clicks look up onConfirm and onCancel at that
 * moment, so a caller may set both after construction. Toggling the box goes through setDontAsk,
 * which stores the choice before paintLabels reads it; a theme change runs the same paintLabels.
 * Each resize lets placeDontAskBox pick one of the footer's two rows.
 */
#include "ui/ConfirmView.h"

#include "model/Hotkey.h"
#include "platform/Localized.h"
#include "ui/ColorTheme.h"
#include "ui/InstrumentKeyStyle.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/MonoFont.h"
#include "ui/OverlayWidth.h"
#include "ui/ThemeNotifier.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quenmar {
namespace {

// Works on a copy of the widget's own palette, so its other roles stay. Both text roles are set
// because the style decides which one a label or check box draws with.
void paint(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

}  // namespace

QString ConfirmView::confirmLabel(const QString& button, bool destructive)
{
    // A button "Beenden" stays as it is when not destructive; otherwise two blanks and the
    // command-Return key follow it.
    if (!destructive)
        return button;
    return button + QStringLiteral("  ") + Hotkey::displayString(Hotkey::command, QStringLiteral("⏎"));
}

// The title label reads m_question, not the parameter, which has been moved from by then. This
// relies on m_question being declared before m_title.
ConfirmView::ConfirmView(Question question, QWidget* parent)
    : QWidget(parent), m_question(std::move(question)), m_title(new QLabel(m_question.title, this))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_title->setWordWrap(true);
    // Titles and texts can carry names that look like markup; plain text shows them literally.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setContentsMargins(16, 16, 16, 0);
    stack->addWidget(m_title);

    // Without a text m_info stays null, and paintLabels tests for that.
    if (!m_question.info.isEmpty()) {
        m_info = new QLabel(m_question.info, this);
        m_info->setWordWrap(true);
        m_info->setTextFormat(Qt::PlainText);
        m_info->setContentsMargins(16, 8, 16, 0);
        stack->addWidget(m_info);
    }

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->setSpacing(8);
    m_boxRow = new QHBoxLayout;
    footer->addLayout(m_boxRow);
    auto* foot = new QHBoxLayout;
    m_buttonRow = foot;
    foot->setSpacing(8);
    footer->addLayout(foot);
    // When both are given, `ask` wins over the suppression title, and only `ask` leads to a
    // written setting.
    if (m_question.ask || !m_question.suppression.isEmpty()) {
        m_dontAskBox = new QCheckBox(m_question.ask ? localized("Nicht mehr fragen") : m_question.suppression, this);
        if (m_question.ask)
            m_dontAskBox->setToolTip(localized("Wieder einschalten: Einstellungen (%1) › Rückfragen")
                                         .arg(Hotkey::displayString(Hotkey::command, QStringLiteral(","))));
        KeyboardFocusRing::attach(m_dontAskBox);
        connect(m_dontAskBox, &QCheckBox::toggled, this, &ConfirmView::setDontAsk);
        foot->addWidget(m_dontAskBox, 0, Qt::AlignVCenter);
    }
    foot->addStretch(1);
    if (!m_question.infoOnly) {
        m_cancel = new InstrumentKeyStyle(localized("Abbrechen"), KeyRole::neutral, false, this);
        KeyboardFocusRing::attach(m_cancel);
        // Calling an empty std::function throws, so an unset closure has to be tested first.
        connect(m_cancel, &QAbstractButton::clicked, this, [this] {
            if (onCancel)
                onCancel();
        });
        foot->addWidget(m_cancel, 0, Qt::AlignVCenter);
    }
    m_confirm = new InstrumentKeyStyle(confirmLabel(m_question.button, m_question.destructive),
                                       m_question.destructive ? KeyRole::destructive : KeyRole::primary, false, this);
    KeyboardFocusRing::attach(m_confirm);
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        if (onConfirm)
            onConfirm();
    });
    foot->addWidget(m_confirm, 0, Qt::AlignVCenter);
    stack->addLayout(footer);

    paintLabels();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &ConfirmView::paintLabels);
    OverlayWidth::apply(this, logicalWidth, Qt::AlignLeft);
}

void ConfirmView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeDontAskBox();
}

void ConfirmView::placeDontAskBox()
{
    if (!m_dontAskBox)
        return;
    // Adds up the row as if the box stood beside the buttons. Box 180, buttons 100 and 120,
    // spacing 8: 180 + 108 + 128 = 416, plus 32 is 448, which fits a width of 520. A box of 300
    // makes it 568, and the box goes above.
    int row = m_dontAskBox->sizeHint().width();
    for (QWidget* button : {m_cancel, m_confirm}) {
        if (button)
            row += m_buttonRow->spacing() + button->sizeHint().width();
    }
    // The footer's margins: 16 on either side.
    const bool beside = row + 32 <= width();
    QBoxLayout* wanted = beside ? m_buttonRow : m_boxRow;
    // The box already stands in the right row; leaving here keeps an ordinary resize from
    // disturbing the layout.
    if (wanted->indexOf(m_dontAskBox) >= 0)
        return;
    (beside ? m_boxRow : m_buttonRow)->removeWidget(m_dontAskBox);
    // Index 0 puts the box before the stretch and the buttons; the upper row holds nothing else.
    wanted->insertWidget(0, m_dontAskBox, 0, Qt::AlignVCenter);
}

void ConfirmView::setDontAsk(bool on)
{
    m_dontAsk = on;
    // The setting has the opposite sense: a ticked box stores "do not ask".
    if (m_question.ask)
        Settings::setShouldAsk(*m_question.ask, !on);
    paintLabels();
}

void ConfirmView::paintLabels()
{
    const ColorTheme theme = ColorTheme::current();
    const double s = currentUIScale();
    m_title->setFont(monoFont(true, 14 * s));
    paint(m_title, theme.fg);
    if (m_info) {
        m_info->setFont(monoFont(false, 12 * s));
        paint(m_info, theme.muted);
    }
    if (m_dontAskBox) {
        m_dontAskBox->setFont(monoFont(false, 12 * s));
        paint(m_dontAskBox, m_dontAsk ? theme.fg : theme.muted);
    }
}

}  // namespace quenmar
