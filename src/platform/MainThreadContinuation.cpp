#include "platform/MainThreadContinuation.h"

namespace quenmar {

QObject* mainThreadContext()
{
    return QCoreApplication::instance();
}

}  // namespace quenmar
