#include "platform/Localized.h"

#include <QCoreApplication>

namespace quenmar {

QString localized(const char* germanText)
{
    return QCoreApplication::translate(translationContext, germanText);
}

}  // namespace quenmar
