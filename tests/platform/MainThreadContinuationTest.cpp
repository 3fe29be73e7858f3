#include "platform/MainThreadContinuation.h"

#include "support/ChildRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QPromise>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

using namespace quenmar;

namespace {

// A result made on another thread once the test lets it go, as a pool task's.
class OtherThreadTask {
public:
    OtherThreadTask()
    {
        m_promise.start();
        m_thread = std::thread([this] {
            m_release.get_future().wait();
            m_promise.addResult(7);
            m_promise.finish();
        });
    }
    ~OtherThreadTask() { finish(); }

    QFuture<int> future() { return m_promise.future(); }
    void finish()
    {
        if (!m_thread.joinable())
            return;
        m_release.set_value();
        m_thread.join();
    }

private:
    QPromise<int> m_promise;
    std::promise<void> m_release;
    std::thread m_thread;
};

template <class T>
bool waitFor(const QFuture<T>& future)
{
    QDeadlineTimer deadline(5000);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return future.isFinished();
}

TEST(MainThreadContinuation, RunsOnTheMainThreadWhileTheObjectLives)
{
    OtherThreadTask task;
    QObject owner;
    QThread* ranOn = nullptr;
    QFuture<int> doubled = task.future().then(mainThreadContext(), whileAlive(&owner, [&ranOn](int value) {
        ranOn = QThread::currentThread();
        return value * 2;
    }));
    task.finish();
    ASSERT_TRUE(waitFor(doubled));
    EXPECT_EQ(doubled.result(), 14);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

// The object is deleted while its task still runs: nothing of it runs, the
// process lives, and the chains behind it finish.
TEST(MainThreadContinuation, AnObjectDeletedWhileItsTaskRunsIsLeftAlone)
{
    // A future takes one continuation: a task for each chain.
    OtherThreadTask task;
    OtherThreadTask other;
    auto owner = std::make_unique<QObject>();
    bool ran = false;
    QFuture<int> value = task.future().then(mainThreadContext(), whileAlive(owner.get(), [&ran](int result) {
        ran = true;
        return result;
    }));
    QFuture<void> plain = value.then(mainThreadContext(), whileAlive(owner.get(), [&ran](int) { ran = true; }));
    QFuture<int> nested = other.future()
                              .then(mainThreadContext(), whileAlive(owner.get(), [&ran](int result) {
                                  ran = true;
                                  return QtFuture::makeReadyFuture(result);
                              }))
                              .unwrap();
    owner.reset();
    task.finish();
    other.finish();
    ASSERT_TRUE(waitFor(value));
    ASSERT_TRUE(waitFor(plain));
    ASSERT_TRUE(waitFor(nested));
    EXPECT_FALSE(ran);
    EXPECT_EQ(value.result(), 0);
    EXPECT_TRUE(nested.isCanceled());
}

// A status pass still reading when the application ends hands its result
// over after the application object is gone: the context is still there to
// take it, and nothing of it runs.
TEST(MainThreadContinuation, AResultAfterTheApplicationEndedIsDroppedQuietly)
{
    const test::ChildResult run = test::runChild({QUENMAR_BINARY_DIR "/continuation-after-exit"}, std::chrono::seconds(20));
    ASSERT_TRUE(run.exitStatus.has_value()) << run.output;
    EXPECT_EQ(*run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("ended quietly"), std::string::npos) << run.output;
}

}  // namespace
