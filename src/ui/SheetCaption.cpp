/*
 * Sets up the given label in place and returns the same pointer, so the call can wrap a
 * constructor.
 */
#include "ui/SheetCaption.h"

#include <QLabel>

namespace quenmar {

QLabel* sheetCaption(QLabel* caption)
{
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    caption->setContentsMargins(16, 12, 16, 0);
    caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return caption;
}

}  // namespace quenmar
