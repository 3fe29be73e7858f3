// One status pass of the session registry over 100 Claude sessions, each
// with a running process, a status file and a transcript in a git checkout.
// Prints the wall time of a pass and the processor time the main thread
// spends in it (the pool threads do the reading), for a pass that changes
// nothing and for one in which every status file and transcript changed.
// Then the same for a list of 120,000 sessions (a sessions.json of some
// 50 MB) of which 20 run: loading, a pass, one hook report, and placing
// the half that is in no group yet.
#include "core/FileText.h"
#include "model/GroupStore.h"
#include "model/JSONFile.h"
#include "model/Session.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "sessions/SessionRegistry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <array>
#include <csignal>
#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kSessions = 100;
// An unset or non-numeric variable reads as 0 and, like a negative one, falls back to 20. The
// count is therefore at least 1, and the means below can divide by it.
const int kRuns = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 20;

// Processor time of the calling thread alone: work on pool threads and time spent asleep do not
// show up in it.
double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Creates the parent folder as needed. Without `append` an existing file is truncated. The file
// closes as the function returns, so a pass started afterwards reads the full text.
void writeText(const QString& path, const QByteArray& text, bool append = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(append ? QIODevice::Append : QIODevice::WriteOnly);
    file.write(text);
}

// The arg calls depend on their order, as each fills the lowest numbers still open: the pid goes
// into both %1, the conversation and folder into %2 and %3, the time into both %4 and the status
// into %5. Start and status change thus share one time stamp.
QByteArray statusFile(pid_t pid, const QString& conversation, const QString& cwd, const char* status, qint64 at)
{
    return QStringLiteral(R"({"pid":%1,"sessionId":"%2","cwd":"%3","startedAt":%4,"kind":"interactive",)"
                          R"("name":"Sitzung %1","status":"%5","statusUpdatedAt":%4})")
        .arg(pid).arg(conversation, cwd).arg(at).arg(QString::fromLatin1(status))
        .toUtf8();
}

// One turn is two lines, a user prompt and an assistant answer with a tool call and a text. The
// turn number appears in the prompt, the tool id, the file name and the answer, so turns with
// different numbers differ in all of them.
QByteArray transcriptLines(const QString& cwd, int turn)
{
    QByteArray lines;
    lines += QStringLiteral(R"({"type":"user","isSidechain":false,"message":{"role":"user","content":"Bitte Schritt %1"}})")
                 .arg(turn).toUtf8() + '\n';
    lines += QStringLiteral(R"({"type":"assistant","isSidechain":false,"message":{"role":"assistant","content":[)"
                            R"({"type":"tool_use","id":"t%1","name":"Edit","input":{"file_path":"%2/src/f%1.cpp"}},)"
                            R"({"type":"text","text":"Schritt %1 ist **erledigt**."}]}})")
                 .arg(turn).arg(cwd).toUtf8() + '\n';
    return lines;
}

// Measures whichever thread calls it, so it has to be called on the main thread. Time in which
// `work` sleeps or waits is not counted; wallOf is the one that includes it.
double mainThreadOf(const std::function<void()>& work)
{
    const double cpu = threadMilliseconds();
    work();
    return threadMilliseconds() - cpu;
}

// How often a file was replaced by a rename since the last look: the
// settings store writes a whole new file each time. The store may write on
// a thread of its own a moment after the change; the look waits for that.
class ReplacementCount {
public:
    // Watches the folder and not the file: a rename puts a new inode under the name, and a watch
    // on the file would stay with the old one. The folder has to exist already. The descriptor is
    // non-blocking so that take() can read until nothing is left.
    explicit ReplacementCount(const QString& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_name(QFileInfo(path).fileName().toUtf8())
    {
        inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(path).path()).constData(), IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~ReplacementCount() { close(m_fd); }

    // Reading removes the events from the queue, so each call counts from the previous one.
    // Calling it and dropping the result resets the count.
    int take()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int count = 0;
        // The alignment allows the cast to inotify_event below. One read returns as many whole
        // events as fit, and further ones come with the next read.
        alignas(inotify_event) char buffer[8192];
        // With the queue empty, the non-blocking read returns -1 and ends the loop.
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // A rename within the folder reports both the old and the new name; counting only
                // the arrival under the watched name makes it one. The comparison stops at the
                // first NUL, so the padding after the name does no harm.
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && m_name == event->name)
                    ++count;
                // Events vary in length, and `len` includes the padding. For "settings.json", 13
                // characters and a NUL are padded to 16, so the next event starts 32 bytes on.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int m_fd;
    QByteArray m_name;
};

// Wall time in milliseconds, including any time the caller is blocked, for example on a lock.
double wallOf(const std::function<void()>& work)
{
    QElapsedTimer wall;
    wall.start();
    work();
    return wall.nsecsElapsed() / 1e6;
}

// Keeps the event loop turning until the pass is done, so that results queued for this thread get
// delivered. It sleeps between events, which keeps the wait out of the processor time.
void runPass(quenmar::SessionRegistry& registry)
{
    QFuture<void> done = registry.poll();
    while (!done.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Means per pass in milliseconds: `wall` is elapsed time, `main` the processor time of the calling
// thread.
struct Figures {
    double wall = 0, main = 0;
};

// `before` gets the run's number and does its work ahead of both clocks, so the files it writes
// are not charged to the pass.
Figures measure(quenmar::SessionRegistry& registry, const std::function<void(int)>& before)
{
    Figures total;
    for (int run = 0; run < kRuns; ++run) {
        before(run);
        QElapsedTimer wall;
        wall.start();
        const double cpu = threadMilliseconds();
        QFuture<void> done = registry.poll();
        while (!done.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        total.main += threadMilliseconds() - cpu;
        total.wall += wall.nsecsElapsed() / 1e6;
    }
    return {total.wall / kRuns, total.main / kRuns};
}

}  // namespace

// A list far beyond what anyone keeps by hand: every lookup by id in a pass
// must be hashed for the main thread to stay within a second.
void largeList(const QString& checkout)
{
    // Divided by kRunning this gives the spacing of the running sessions in the list, 6,000.
    constexpr int kLarge = 120000;
    constexpr int kRunning = 20;
    constexpr int kLargeRuns = 3;
    QTemporaryDir root;
    const QString config = root.filePath("claude");
    const QString path = root.filePath("data/sessions.json");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    QList<quenmar::Session> sessions;
    sessions.reserve(kLarge);
    for (int i = 0; i < kLarge; ++i) {
        quenmar::Session session;
        session.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        session.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The sessions share 100 folders, 1,200 to each. main() has already created these under
        // the same names.
        session.cwd = checkout + QStringLiteral("/s") + QString::number(i % 100);
        // Each session is a second older than the one before, so the list reaches back about 33
        // hours.
        session.startedAt = static_cast<double>(now - i * 1000LL);
        // Half without a name: their first prompts are looked for.
        if (i % 2 == 0)
            session.name = QStringLiteral("Sitzung %1 über die Umstellung der Abrechnung auf das neue Format").arg(i);
        session.model = QStringLiteral("claude-opus-4-1");
        sessions.append(session);
    }
    // Saved directly, so that the registry built below finds the full list on disk and its
    // constructor can be timed loading it.
    quenmar::JSONFile::save(sessions, path, 1);
    const double megabytes = QFileInfo(path).size() / 1e6;

    // /bin/false stands where the command line tool would be: a call to it fails at once and costs
    // no more than a process start. The configuration folder points into the temporary folder.
    quenmar::ClaudeCLI cli(QStringLiteral("/bin/false"), {{QStringLiteral("CLAUDE_CONFIG_DIR"), config}});
    std::unique_ptr<quenmar::SessionRegistry> registry;
    // The registry is created inside the timed lambda and has to outlive it, hence the pointer.
    const double loading = mainThreadOf(
        [&] { registry = std::make_unique<quenmar::SessionRegistry>(cli, path); });

    std::vector<pid_t> children;
    // Process id to session id. The map is sorted by process id, not by the order of starting.
    QMap<qint64, QString> live;
    for (int i = 0; i < kRunning; ++i) {
        // posix_spawn takes an array of non-const char pointers, so the arguments are writable
        // arrays and not literals. Each child ends by itself after ten minutes should the
        // benchmark stop early.
        char sleepPath[] = "/bin/sleep", seconds[] = "600";
        char* args[] = {sleepPath, seconds, nullptr};
        pid_t pid = 0;
        posix_spawn(&pid, sleepPath, nullptr, nullptr, args, environ);
        children.push_back(pid);
        // Picks indices 0, 6,000, 12,000 and so on up to 114,000. All are even, so every running
        // session has a name.
        const quenmar::Session& session = sessions[i * (kLarge / kRunning)];
        live.insert(pid, session.id);
        writeText(QStringLiteral("%1/sessions/%2.json").arg(config).arg(pid),
                  statusFile(pid, session.sessionId, session.cwd, "busy", now));
    }
    // The lambda holds its own copy of the map, so it does not depend on this function's variable.
    registry->setPids([live] { return live; });

    // The first pass is timed alone and kept out of the mean of the later ones, which find what it
    // has already read.
    QElapsedTimer firstWall;
    firstWall.start();
    const double first = mainThreadOf([&] { runPass(*registry); });
    const double firstWallMs = firstWall.nsecsElapsed() / 1e6;
    double quiet = 0, quietWall = 0;
    for (int run = 0; run < kLargeRuns; ++run) {
        QElapsedTimer wall;
        wall.start();
        quiet += mainThreadOf([&] { runPass(*registry); });
        quietWall += wall.nsecsElapsed() / 1e6;
    }
    // The session with the lowest process id, as the map is sorted by key.
    const QString reporting = live.first();
    const double report = mainThreadOf([&] {
        registry->applyReportedStatus(reporting, QStringLiteral("waiting"), {}, {}, QStringLiteral("Erlaubnis"));
    });
    // The write of sessions.json follows once the waiting events are done,
    // on a pool thread; the main thread's share and the time until the
    // title is on disk.
    const QDateTime before = QFileInfo(path).lastModified();
    // Started before the report, so the time until the title is on disk includes the report
    // itself.
    QElapsedTimer savedWall;
    savedWall.start();
    const double renamingReport = mainThreadOf([&] {
        registry->applyReportedStatus(reporting, QStringLiteral("working"), {}, QStringLiteral("Neuer Titel"));
        QCoreApplication::processEvents();
    });
    // This loop runs until the timer sees a new modification time. It looks every 5 ms, so the
    // measured time can be late by about that much, and the looks themselves count towards the
    // main thread's share.
    QEventLoop written;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        // A fresh QFileInfo for each look, since one that is kept would go on returning its cached
        // time.
        if (QFileInfo(path).lastModified() != before)
            written.quit();
    });
    look.start(5);
    const double savedMain = mainThreadOf([&] { written.exec(); });
    const double savedAfter = savedWall.nsecsElapsed() / 1e6;
    // An unreadable file counts as an empty text and gives the same message. The run continues
    // either way.
    if (!quenmar::readRegularFile(path.toStdString(), 1 << 30).value_or(std::string()).contains("Neuer Titel"))
        std::fprintf(stderr, "the new title is not in sessions.json\n");

    // What the delegate does after every change of the registry: half of
    // the list is in groups already, the other half is placed.
    QStringList grouped;
    // The even indices, 60,000 ids, which include all the running sessions.
    for (int i = 0; i < kLarge; i += 2)
        grouped.append(sessions[i].id);
    quenmar::GroupStore groups(root.filePath("data/groups.json"));
    groups.add(quenmar::Group{QStringLiteral("alt"), QStringLiteral("alt"), QStringLiteral("#fab387"),
                              checkout + QStringLiteral("/alt"), grouped, false, std::nullopt});
    // The first call has 60,000 sessions to place. The second gets the same list with nothing left
    // to place, and so shows what the check alone costs.
    QElapsedTimer adoptWall;
    adoptWall.start();
    const double adopting = mainThreadOf([&] { groups.adoptUngrouped(registry->sessions()); });
    const double adoptingWall = adoptWall.nsecsElapsed() / 1e6;
    const double adoptingAgain = mainThreadOf([&] { groups.adoptUngrouped(registry->sessions()); });

    // What `quenmar new`, `rename` and closing a session ask of the
    // registry: the time the call holds the main thread (which answers the
    // control socket), on a quiet list and while a write of the list runs.
    auto newSession = [&] {
        quenmar::Session session;
        session.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        session.cwd = checkout;
        session.startedAt = static_cast<double>(now);
        return session;
    };
    // One session for each of the three moments measured below. Every step uses the same three, so
    // each is added, renamed, titled and removed exactly once.
    const quenmar::Session sessionsToChange[] = {newSession(), newSession(), newSession()};
    struct Step {
        const char* name;
        std::function<void(const quenmar::Session&)> run;
    };
    // The order matters: add has to come first, since the other steps look up the session by its
    // id, and remove has to come last.
    const std::vector<Step> steps = {
        {"add (new)", [&](const quenmar::Session& s) { registry->add(s); }},
        {"rename", [&](const quenmar::Session& s) { registry->rename(s.id, QStringLiteral("Umbenannt")); }},
        {"setLocalTitle", [&](const quenmar::Session& s) { registry->setLocalTitle(s.id, QStringLiteral("Titel")); }},
        {"remove (close)", [&](const quenmar::Session& s) { registry->remove({s.id}); }},
    };
    // Runs the event loop until the condition holds, testing it every 5 ms. The first test comes
    // with the first tick, so even a condition that already holds takes one tick.
    auto runEvents = [](const std::function<bool()>& until) {
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (until())
                loop.quit();
        });
        look.start(5);
        loop.exec();
    };
    // One entry per step, in the order of `steps`; the three columns are quiet, write just begun
    // and half a second into the write.
    std::vector<std::array<double, 3>> held;
    // Counts on across all steps, from "Titel 1" to "Titel 8", so that each report brings a title
    // the session does not have yet.
    int writes = 0;
    for (const Step& step : steps) {
        std::array<double, 3> figures{};
        for (int when = 0; when < 3; ++when) {
            // Quiet: no write of the list under way.
            runEvents([&] { return !registry->saving(); });
            if (when > 0) {
                // A hook report with a new title starts a write of the list.
                registry->applyReportedStatus(reporting, QStringLiteral("working"), {},
                                              QStringLiteral("Titel %1").arg(++writes));
                // The write is started from the event queue, so the events have to run before the
                // step is timed.
                QCoreApplication::processEvents();
            }
            if (when == 2) {
                QElapsedTimer since;
                since.start();
                // Events keep running during this half second, as they would in the application; a
                // plain sleep would hold them up.
                runEvents([&] { return since.elapsed() >= 500; });
            }
            // Wall time, because a call that waits for the running write uses hardly any processor
            // time and still holds up the thread.
            figures[when] = wallOf([&] { step.run(sessionsToChange[when]); });
        }
        held.push_back(figures);
    }
    // Lets the last write end before the registry and the temporary folder go away at the end of
    // the function.
    runEvents([&] { return !registry->saving(); });

    std::printf("\n%d sessions, %d running (sessions.json %.1f MB)\n", kLarge, kRunning, megabytes);
    std::printf("  loading the list:       main thread %8.1f ms\n", loading);
    std::printf("  first pass:             wall %9.1f ms, main thread %8.1f ms\n", firstWallMs, first);
    std::printf("  pass, nothing changed:  wall %9.1f ms, main thread %8.1f ms (mean of %d)\n",
                quietWall / kLargeRuns, quiet / kLargeRuns, kLargeRuns);
    std::printf("  hook report:            main thread %8.1f ms; with a new title %8.1f ms\n", report, renamingReport);
    std::printf("  the new title on disk:  wall %9.1f ms, main thread %8.1f ms meanwhile (sessions.json written)\n",
                savedAfter, renamingReport + savedMain);
    std::printf("  placing 60,000 ungrouped sessions in %lld groups: wall %8.1f ms, main thread %8.1f ms "
                "(groups.json written)\n",
                static_cast<long long>(groups.groups().size()), adoptingWall, adopting);
    std::printf("  the same when every session has its group:  main thread %8.1f ms\n", adoptingAgain);
    std::printf("  budget: within a second of main-thread time per pass\n");
    std::printf("  main thread held by a registry change (wall):  quiet   a write just begun   0.5 s into a write\n");
    for (std::size_t i = 0; i < steps.size(); ++i)
        std::printf("    %-16s                          %8.1f ms %12.1f ms %16.1f ms\n", steps[i].name, held[i][0],
                    held[i][1], held[i][2]);
    std::printf("  budget: under 50 ms\n");
    // SIGKILL ends the sleeping children at once, and waitpid collects them so that none remains
    // as a zombie.
    for (pid_t pid : children) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

int main(int argc, char** argv)
{
    QTemporaryDir root;
    // Set before the application object and the settings exist, so that paths looked up from here
    // on lie in the temporary folder. The git process started below inherits them too, and so does
    // not read the user's own configuration.
    qputenv("HOME", root.filePath("home").toUtf8());
    qputenv("XDG_CONFIG_HOME", root.filePath("home/.config").toUtf8());
    qputenv("XDG_DATA_HOME", root.filePath("home/.local/share").toUtf8());
    QCoreApplication app(argc, argv);
    // Writing to a pipe whose reader has gone then fails with an error and does not end the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    quenmar::SettingsDefaults settings(root.filePath("settings.json"));
    quenmar::SettingsDefaults::Redirect redirect(settings);
    quenmar::Settings::setShowLastMessage(true);

    const QString config = root.filePath("claude");
    const QString checkout = root.filePath("checkout");
    QDir().mkpath(checkout);
    // The branch name is given, so it does not depend on git's default. A non-zero result also
    // covers a git that cannot be started or crashes, for which execute returns a negative number.
    if (QProcess::execute(QStringLiteral("/usr/bin/git"), {QStringLiteral("-C"), checkout, QStringLiteral("init"),
                                                           QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}) != 0) {
        std::fprintf(stderr, "git init failed\n");
        return 1;
    }
    quenmar::ClaudeCLI cli(QStringLiteral("/bin/false"), {{QStringLiteral("CLAUDE_CONFIG_DIR"), config}});
    quenmar::SessionRegistry registry(cli, root.filePath("data/sessions.json"));

    std::vector<pid_t> children;
    QMap<qint64, QString> live;
    QStringList conversations;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Has to exist before the loop, so that the writes caused by adding the sessions are counted.
    ReplacementCount settingsWrites(settings.filePath());
    for (int i = 0; i < kSessions; ++i) {
        char sleepPath[] = "/bin/sleep", seconds[] = "600";
        char* args[] = {sleepPath, seconds, nullptr};
        pid_t pid = 0;
        posix_spawn(&pid, sleepPath, nullptr, nullptr, args, environ);
        children.push_back(pid);
        const QString conversation = QUuid::createUuid().toString(QUuid::WithoutBraces);
        conversations.append(conversation);
        quenmar::Session session;
        session.id = conversation;
        session.sessionId = conversation;
        // Each session has its own folder, s0 to s99, but all of them lie in the same checkout.
        session.cwd = checkout + QStringLiteral("/s") + QString::number(i);
        QDir().mkpath(session.cwd);
        registry.add(session);
        live.insert(pid, conversation);
        writeText(QStringLiteral("%1/sessions/%2.json").arg(config).arg(pid),
                  statusFile(pid, conversation, session.cwd, "busy", now));
        // 200 turns make 400 lines, numbered 0 to 199. The later passes append turns from 1,000
        // on, which cannot repeat one of these.
        QByteArray transcript;
        for (int turn = 0; turn < 200; ++turn)
            transcript += transcriptLines(session.cwd, turn);
        // Spreads the transcripts over ten project folders, ten in each.
        writeText(QStringLiteral("%1/projects/p%2/%3.jsonl").arg(config).arg(i % 10).arg(conversation), transcript);
    }
    // Set only once all processes run, since the lambda keeps a copy of the map as it is now.
    registry.setPids([live] { return live; });
    const int addWrites = settingsWrites.take();

    // Fills the caches: transcripts read whole, first prompts, worktree listings.
    measure(registry, [](int) {});
    // Drops the writes of the warm-up passes, so that the next count covers the quiet passes
    // alone.
    settingsWrites.take();
    const Figures quiet = measure(registry, [](int) {});
    const int quietWrites = settingsWrites.take();
    // Each run rewrites every status file and appends one turn to every transcript. The files
    // start as "busy"; run 0 writes "waiting", run 1 "busy" and so on, so the status differs from
    // the previous one in every pass.
    const Figures busy = measure(registry, [&](int run) {
        int i = 0;
        for (auto it = live.constBegin(); it != live.constEnd(); ++it, ++i) {
            const QString cwd = checkout + QStringLiteral("/s") + QString::number(i);
            writeText(QStringLiteral("%1/sessions/%2.json").arg(config).arg(it.key()),
                      statusFile(static_cast<pid_t>(it.key()), it.value(), cwd, run % 2 ? "busy" : "waiting",
                                 now + run + 1));
            // Appended, so the earlier turns stay in place and the transcript grows by two lines
            // per pass.
            writeText(QStringLiteral("%1/projects/p%2/%3.jsonl").arg(config).arg(i % 10).arg(it.value()),
                      transcriptLines(cwd, 1000 + run), true);
        }
    });
    const int busyWrites = settingsWrites.take();

    std::printf("status pass, %d sessions (mean of %d passes)\n", kSessions, kRuns);
    std::printf("  nothing changed:        wall %7.2f ms, main thread %6.2f ms\n", quiet.wall, quiet.main);
    std::printf("  every file changed:     wall %7.2f ms, main thread %6.2f ms\n", busy.wall, busy.main);
    std::printf("  settings file written:  %.2f times a pass with nothing changed, %.2f with new prompts\n",
                double(quietWrites) / kRuns, double(busyWrites) / kRuns);
    std::printf("  settings file written:  %.2f times a new session (%d added one by one)\n",
                double(addWrites) / kSessions, kSessions);
    // One at a time, as a user starts them: what a single new session costs.
    constexpr int kAlone = 5;
    int aloneWrites = 0;
    // take() waits 300 ms after each session, which keeps writes of neighbouring sessions from
    // merging into one. The 100 sessions above were added without such a pause and counted
    // together.
    for (int i = 0; i < kAlone; ++i) {
        quenmar::Session session;
        session.id = session.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        session.cwd = checkout;
        registry.add(session);
        aloneWrites += settingsWrites.take();
    }
    std::printf("  settings file written:  %.2f times a new session started alone (%d)\n",
                double(aloneWrites) / kAlone, kAlone);
    std::printf("  budget: a few milliseconds of main-thread time per pass\n");

    for (pid_t pid : children) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // Setting the variable to anything, even to an empty text, skips the large list. The children
    // of the small run are gone by then, so they do not disturb its figures.
    if (!qEnvironmentVariableIsSet("BENCH_SMALL_ONLY"))
        largeList(checkout);
    return 0;
}
