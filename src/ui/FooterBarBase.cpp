/*
 * Fills the whole bar with the current theme's panel colour and draws no entries.
 */
#include "ui/FooterBarBase.h"

#include "ui/ColorTheme.h"

#include <QPainter>

namespace quenmar {

FooterBarBase::FooterBarBase(QWidget* parent) : QWidget(parent) {}

void FooterBarBase::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), ColorTheme::current().panel);
}

}  // namespace quenmar
