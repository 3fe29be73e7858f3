#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace quenmar {

// Tells its owner that something changed somewhere below one folder, at any
// depth, on the main thread and without details: the owner reads again what
// it needs. The first change starts a 0.3 s window; everything within it is
// one report. While the folder is missing, its nearest existing parent is
// watched, so a folder created or moved back later is noticed.
class FolderWatcher : public QObject {
public:
    static constexpr std::chrono::milliseconds latency{300};

    FolderWatcher(QString path, std::function<void()> onChange, QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Starts watching; a failure leaves the watcher silent.
    void start();
    // Ends watching; a batch already under way reports nothing.
    void stop();
    bool running() const { return m_fd >= 0; }
    // Whether a change was seen and its report is still to come.
    bool batchPending() const { return m_batch.isActive(); }

private:
    void readEvents();
    void finishBatch();
    void watchAgain();
    void addTree(const QString& folder, QHash<int, QString>& watches);

    QString m_path;
    std::function<void()> m_onChange;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<int, QString> m_watches;  // descriptor → folder
    // While the folder is missing: the parent's descriptor and the name on
    // the way to the folder; other changes in the parent are not ours.
    std::optional<std::pair<int, QString>> m_waitingIn;
    QTimer m_batch;
};

}  // namespace quenmar
