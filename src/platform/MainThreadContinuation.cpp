#include "platform/MainThreadContinuation.h"

namespace quenmar {

QObject* mainThreadContext()
{
    // Never deleted: pool work may end after the application object is gone
    // (a status pass still reading at exit), and Qt requires a continuation's
    // context to exist when the result comes. What is posted to it then is
    // simply never run.
    static QObject* const context = [] {
        auto* object = new QObject;
        if (const QCoreApplication* application = QCoreApplication::instance();
            application && object->thread() != application->thread())
            object->moveToThread(application->thread());
        return object;
    }();
    return context;
}

}  // namespace quenmar
