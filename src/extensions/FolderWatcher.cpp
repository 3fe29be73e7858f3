/*
 * Watches a folder tree through inotify and reports changes in batches. The notifier wakes
 * readEvents, which drains the descriptor and starts the batch timer; when that fires, finishBatch
 * renews the watches and then calls the owner. One inotify watch covers a single folder without
 * its sub-folders, so watchAgain walks the tree and adds one for each folder it finds. The watch
 * table and the awaited name refer to the open descriptor and are dropped with it in stop.
 */
#include "extensions/FolderWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace quenmar {

namespace {

// In-place writes count too, which a plain folder watch would miss.
constexpr std::uint32_t watchedEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE | IN_CREATE | IN_DELETE |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

}  // namespace

FolderWatcher::FolderWatcher(QString path, std::function<void()> onChange, QObject* parent)
    : QObject(parent), m_path(QDir::cleanPath(std::move(path))), m_onChange(std::move(onChange))
{
    m_batch.setSingleShot(true);
    m_batch.setInterval(latency);
    connect(&m_batch, &QTimer::timeout, this, &FolderWatcher::finishBatch);
}

FolderWatcher::~FolderWatcher()
{
    stop();
}

void FolderWatcher::start()
{
    if (running())
        return;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
    watchAgain();
}

void FolderWatcher::stop()
{
    m_batch.stop();
    // The notifier has to go before the descriptor is closed, or it would go on listening to a
    // number the system may hand out again.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_watches.clear();
    m_waitingIn.reset();
}

void FolderWatcher::readEvents()
{
    alignas(inotify_event) std::array<char, 16384> buffer;
    bool ours = false;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer.data(), buffer.size());
        // The descriptor does not block, so an empty queue gives -1 and ends the loop.
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Removing a watch ourselves announces itself; that is no change.
            if (event->mask & IN_IGNORED)
                continue;
            // Events about the parent itself carry no name and pass this filter, so its own
            // removal or move is still noticed.
            if (m_waitingIn && event->wd == m_waitingIn->first && event->len > 0 &&
                QString::fromUtf8(event->name) != m_waitingIn->second)
                continue;
            ours = true;
        }
    }
    // A running timer is not restarted, so steady writing cannot put off the report for ever.
    if (ours && !m_batch.isActive())
        m_batch.start();
}

void FolderWatcher::finishBatch()
{
    if (!running())
        return;
    // Renewing the watches first means that folders created during the batch are covered before
    // the owner reads, and later changes in them start a new batch.
    watchAgain();
    m_onChange();
}

void FolderWatcher::watchAgain()
{
    QHash<int, QString> watches;
    m_waitingIn.reset();
    if (QFileInfo(m_path).isDir()) {
        addTree(m_path, watches);
    } else {
        QString missing = m_path;
        QString parent = QFileInfo(m_path).path();
        // For /a/b/c with only /a present, the loop ends with parent /a and missing /a/b, so the
        // name waited for is "b". At the root the parent equals the path itself, which stops the
        // climb.
        while (parent != missing && !QFileInfo(parent).isDir()) {
            missing = parent;
            parent = QFileInfo(parent).path();
        }
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(parent).constData(), watchedEvents);
        if (wd >= 0) {
            watches.insert(wd, parent);
            m_waitingIn = std::pair{wd, QFileInfo(missing).fileName()};
        }
    }
    // Adding a watch for a folder already watched returns the same descriptor, so it is found in
    // the new table and kept; only folders that left the tree lose theirs.
    for (auto it = m_watches.cbegin(); it != m_watches.cend(); ++it) {
        if (!watches.contains(it.key()))
            ::inotify_rm_watch(m_fd, it.key());
    }
    m_watches = std::move(watches);
}

void FolderWatcher::addTree(const QString& folder, QHash<int, QString>& watches)
{
    const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), watchedEvents);
    if (wd < 0)
        return;
    watches.insert(wd, folder);
    // Hidden folders are left out, as discovery leaves them out; links are not followed.
    const QStringList children = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& child : children)
        addTree(folder + u'/' + child, watches);
}

}  // namespace quenmar
