/*
 * Draws a button that looks like a drop-down field and opens a menu built from the option list.
 * Choosing an entry hands its value to the callback and leaves m_selected alone; the face changes
 * when the owner calls setSelected with the stored value. The size hint, the painting and the
 * accessible name all take their text from currentText.
 */
#include "extensionviews/ChoiceMenu.h"

#include "ui/ColorTheme.h"
#include "ui/Icons.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/MonoFont.h"
#include "ui/ThemePalette.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace quenmar {

ChoiceMenu::ChoiceMenu(std::vector<ExtensionManifest::Option> options, std::function<void(const QString&)> pick,
                       QWidget* parent)
    : QAbstractButton(parent), m_options(std::move(options)), m_pick(std::move(pick))
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ChoiceMenu::openMenu);
}

void ChoiceMenu::setSelected(const std::optional<QString>& value)
{
    if (value == m_selected)
        return;
    m_selected = value;
    setAccessibleName(currentText());
    update();
}

QString ChoiceMenu::currentText() const
{
    if (!m_selected)
        return QStringLiteral("–");
    for (const ExtensionManifest::Option& option : m_options) {
        if (option.value == *m_selected)
            return option.label;
    }
    return *m_selected;
}

void ChoiceMenu::openMenu()
{
    auto* menu = new QMenu(this);
    // The menu deletes itself on closing; a fresh one at each opening picks up the current palette
    // and tick.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setPalette(themePalette(ColorTheme::current()));
    QAction* current = nullptr;
    for (const ExtensionManifest::Option& option : m_options) {
        QAction* action = menu->addAction(option.label);
        action->setCheckable(true);
        // An empty m_selected equals no option, so nothing is ticked and the menu opens without an
        // active entry.
        action->setChecked(m_selected == option.value);
        if (action->isChecked())
            current = action;
        connect(action, &QAction::triggered, this, [this, value = option.value] { m_pick(value); });
    }
    menu->popup(mapToGlobal(QPoint(0, height())));
    // Open on the chosen value, so the arrows move on from it.
    if (current)
        menu->setActiveAction(current);
}

QSize ChoiceMenu::sizeHint() const
{
    const double scale = currentUIScale();
    const QFontMetricsF metrics(monoFont(false, 12 * scale));
    // 16 is the side insets of paintEvent, 4 the gap before the chevron, and 12 * scale covers the
    // chevron's 9 * scale with some slack: at scale 1 a text 50 wide asks for 82.
    return {int(std::ceil(metrics.horizontalAdvance(currentText()) + 16 + 4 + 12 * scale)),
            int(std::ceil(metrics.height() + 6))};
}

void ChoiceMenu::paintEvent(QPaintEvent*)
{
    const ColorTheme theme = ColorTheme::current();
    const double scale = currentUIScale();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::well(false), rect());
    const QRectF inner = QRectF(rect()).adjusted(8, 3, -8, -3);
    const double chevron = 9 * scale;
    painter.setFont(monoFont(false, 12 * scale));
    painter.setPen(theme.fg);
    const QRectF textRect = inner.adjusted(0, 0, -(chevron + 4), 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(currentText(), Qt::ElideRight, int(textRect.width())));
    drawUpDownChevron(painter, theme.muted,
                      QRectF(inner.right() - chevron, inner.center().y() - chevron / 2, chevron, chevron));
}

}  // namespace quenmar
