/*
 * Lays out one list row as an outer box around a horizontal line. The add methods append to that
 * line, so the order of the calls is the order from left to right.
 */
#include "settings/LocalListRow.h"

#include "settings/SettingsButtons.h"
#include "settings/SettingsText.h"
#include "ui/ElidedLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>

namespace quenmar {

QString plainToolTip(const QString& text)
{
    // Escapes the text, so a name containing "<b>" shows those characters instead of turning bold,
    // and still lets long lines wrap.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

LocalListRow::LocalListRow(QWidget* parent) : LocalListRow(parent, false) {}

LocalListRow::LocalListRow(QWidget* parent, bool stacked) : QWidget(parent), m_line(new QHBoxLayout)
{
    m_line->setContentsMargins(0, 0, 0, 0);
    m_line->setSpacing(10);
    // The vertical box leaves room below the line for a further widget, such as a download's bar.
    if (stacked) {
        m_outer = new QVBoxLayout(this);
        m_outer->setSpacing(4);
    } else {
        m_outer = new QHBoxLayout(this);
        m_outer->setSpacing(0);
    }
    m_outer->setContentsMargins(10, 5, 10, 5);
    m_outer->addLayout(m_line);
}

QLabel* LocalListRow::addText(const QString& text, const QColor& color, double size, Qt::TextElideMode elide)
{
    // Qualified because the parameter `text` hides the method of that name.
    QLabel* label = LocalListRow::text(text, color, size, elide);
    m_line->addWidget(label, 0, Qt::AlignVCenter);
    return label;
}

QLabel* LocalListRow::text(const QString& text, const QColor& color, double size, Qt::TextElideMode elide)
{
    QLabel* label = elide == Qt::ElideNone ? settingsLabel(text, nullptr) : new ElidedLabel(text, nullptr, elide);
    styleSettingsText(label, size, color);
    return label;
}

void LocalListRow::addSpacer(int minimum)
{
    // The gap is at least `minimum` wide, and the stretch pushes what follows to the right edge.
    m_line->addSpacing(minimum);
    m_line->addStretch(1);
}

QAbstractButton* LocalListRow::addButton(const QString& title, std::function<void()> action, KeyRole role)
{
    QAbstractButton* button = settingsKeyButton(title, std::move(action), role);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_line->addWidget(button, 0, Qt::AlignVCenter);
    return button;
}

}  // namespace quenmar
