// A result that comes after the application object is gone: the process ends
// quietly, its continuations unrun. Run by MainThreadContinuationTest.
#include "platform/MainThreadContinuation.h"
#include "platform/WaitingPools.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // These outlive the application's scope below, so that they can be looked at once the
    // application object is gone.
    QFuture<int> chain;
    QPointer<QObject> context;
    bool ran = false;
    {
        QCoreApplication application(argc, argv);
        QObject owner;
        context = quenmar::mainThreadContext();
        auto promise = std::make_shared<QPromise<int>>();
        promise->start();
        // The result comes after 300 ms, and this scope runs no event loop that could deliver it
        // earlier.
        QThreadPool::globalInstance()->start([promise] {
            QThread::msleep(300);
            promise->addResult(7);
            promise->finish();
        });
        // Only the first step is tied to owner. The second has no such guard, so it stays unrun
        // only if the context itself holds it back.
        chain = promise->future()
                    .then(quenmar::mainThreadContext(), quenmar::whileAlive(&owner, [&ran](int value) {
                        ran = true;
                        return value;
                    }))
                    .then(quenmar::mainThreadContext(), [&ran](int value) {
                        ran = true;
                        return value;
                    });
    }
    // A QPointer turns null when its object is deleted, so this tells whether the context outlived
    // the application.
    if (!context) {
        std::printf("the continuations' context is gone with the application\n");
        return 1;
    }
    // The pool's task must have handed over its result before ran says anything.
    if (!quenmar::poolWorkEnded(std::chrono::seconds(5))) {
        std::printf("the pool work did not end\n");
        return 1;
    }
    if (ran) {
        std::printf("a continuation ran without its application\n");
        return 1;
    }
    std::printf("ended quietly\n");
    return 0;
}
