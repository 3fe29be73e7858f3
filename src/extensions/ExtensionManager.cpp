/*
 * Runs the extensions of one folder as child processes and gathers what they contribute to the
 * window. Changes on disk, user switches, process exits and the restart timer become events for
 * handle(), which asks the extension's supervisor for a transition and performs the actions it
 * returns. Contributions from a child must pass acceptsEvents() and end in maps keyed by extension
 * name, which the query methods read in the order of the last scan. Launches and queued commands
 * go through the main thread's event loop, so the step that asked for them finishes first.
 */
#include "extensions/ExtensionManager.h"

#include "core/Profile.h"
#include "extensions/ExtensionDiscovery.h"
#include "extensions/FooterParse.h"
#include "extensions/PanelParse.h"
#include "extensions/TextCut.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "platform/MainThreadContinuation.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include <algorithm>
#include <set>
#include <system_error>

namespace quenmar {

namespace {

using namespace std::chrono_literals;

// Joins several lambdas into one visitor by bringing their call operators into one overload set. A
// variant alternative that no lambda accepts is a compile error, so a new message or action needs
// its case.
template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};

bool startsOrRuns(const ExtensionState& state)
{
    return state.is<ExtensionState::Starting>() || state.is<ExtensionState::Running>();
}

// Runs `work` on the main thread once the current event is done.
void later(std::function<void()> work)
{
    QMetaObject::invokeMethod(mainThreadContext(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

ExtensionManager::ExtensionManager(Setup setup, QObject* parent)
    : QObject(parent),
      m_environment(std::move(setup.environment)),
      m_control(std::move(setup.control)),
      m_sessions(std::move(setup.sessions)),
      m_catalogDir(std::move(setup.catalogDir)),
      m_executable(setup.executable.isEmpty() ? QCoreApplication::applicationFilePath() : setup.executable),
      m_dataFolder(setup.dataFolder.isEmpty() ? QString::fromStdString(profileDataFolder().string())
                                              : setup.dataFolder),
      m_settings(std::move(setup.settings)),
      m_clock(*setup.clock),
      m_locale(setup.locale.isEmpty() ? QStringLiteral("en") : setup.locale)
{
    // Calling an empty std::function throws; these replacements answer with a default reply and an
    // empty session list, so the calls further down need no test.
    if (!m_control)
        m_control = [](const QStringList&) { return QtFuture::makeReadyFuture(ControlReply{}); };
    if (!m_sessions)
        m_sessions = [] { return QList<JSONValue>{}; };
    // One single-shot timer serves the pending restarts of every extension: it is set for the
    // earliest deadline and armed again after it fires.
    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, &ExtensionManager::runDueTimers);
}

ExtensionManager::~ExtensionManager()
{
    if (m_watcher)
        m_watcher->stop();
    // Nothing may call back into a manager that is going away, and no child
    // may outlive it.
    auto all = m_retired;
    for (const auto& [name, process] : m_procs)
        all.push_back(process);
    for (const auto& process : all) {
        // The guarded pointers held by the handlers still see the manager at this point, because
        // QObject clears them only in its own destructor. The handlers are therefore replaced
        // before the kill, which may report an exit.
        process->onMessage = [](const ExtensionMessage&) {};
        process->onStderr = [](const QString&) {};
        process->onExit = [](bool, const DeferredText&) {};
        process->kill();
    }
}

void ExtensionManager::start()
{
    QPointer<ExtensionManager> self(this);
    m_watcher = std::make_unique<FolderWatcher>(m_catalogDir, [self] {
        if (self)
            self->rescan();
    });
    // The watch begins before the first scan, so a change made during the scan is not missed for
    // want of a watcher.
    m_watcher->start();
    rescan();
}

void ExtensionManager::rescan()
{
    const QList<FoundExtension> discovered = discoverExtensions(m_catalogDir);
    std::set<QString> names;
    for (const FoundExtension& extension : discovered)
        names.insert(extension.name);
    // Walks a copy, since handle() calls out through onChange() in between. The disable has to
    // come before the erasing: handle() stores the supervisor and may add a log line, which would
    // bring the erased entries back.
    for (const FoundExtension& old : QList<FoundExtension>(m_found)) {
        if (names.contains(old.name))
            continue;
        handle(old.name, {SupervisorEvent::Disable{}});
        m_supervisors.erase(old.name);
        m_logs.erase(old.name);
        m_stamps.erase(old.name);
        m_launches.erase(old.name);
    }
    m_found = discovered;
    for (const FoundExtension& extension : discovered) {
        Stamps stamps = fileStamps(extension.dir);
        const auto previous = m_stamps.find(extension.name);
        // An extension seen for the first time has no earlier stamps and does not count as
        // changed. An added, removed or rewritten file makes the two maps differ.
        const bool changed = previous != m_stamps.end() && previous->second != stamps;
        m_stamps[extension.name] = std::move(stamps);
        const ExtensionState current = state(extension.name);
        // A problem outweighs the user's setting, which stays stored: a later scan that finds the
        // problem gone and the extension off enables it again.
        if (extension.problem) {
            if (!current.is<ExtensionState::Off>())
                handle(extension.name, {SupervisorEvent::Disable{}});
            continue;
        }
        if (Settings::enabledExtensions().contains(extension.name)) {
            // Enable goes only to an extension that is off. In another state new file stamps ask
            // for a reload, and unchanged ones leave it alone.
            if (current.is<ExtensionState::Off>())
                handle(extension.name, {SupervisorEvent::Enable{}});
            else if (changed)
                handle(extension.name, {SupervisorEvent::Reload{}});
        } else if (!current.is<ExtensionState::Off>()) {
            handle(extension.name, {SupervisorEvent::Disable{}});
        }
    }
    onChange();
}

void ExtensionManager::setEnabled(const QString& name, bool on)
{
    QStringList enabled = Settings::enabledExtensions();
    // Removing the name first keeps it from being listed twice when it is switched on again.
    enabled.removeAll(name);
    if (on)
        enabled.append(name);
    Settings::setEnabledExtensions(enabled);
    if (!on) {
        handle(name, {SupervisorEvent::Disable{}});
        return;
    }
    // An extension that is not in the folder or has a problem is merely remembered as enabled; the
    // scan that finds it fit starts it.
    if (const FoundExtension* extension = foundNamed(name); extension && !extension->problem)
        handle(name, {SupervisorEvent::Enable{}});
}

void ExtensionManager::handle(const QString& name, const SupervisorEvent& event)
{
    // Events other than these three, such as Enable, Disable and Reload, decide anew what should
    // run, so a restart still pending for the name is dropped. Otherwise it would come due later
    // and interfere with that decision.
    if (!std::holds_alternative<SupervisorEvent::Exit>(event.value) &&
        !std::holds_alternative<SupervisorEvent::Ready>(event.value) &&
        !std::holds_alternative<SupervisorEvent::RestartDue>(event.value)) {
        m_restarts.erase(name);
        armRestartTimer();
    }
    // The transition works on a copy that is stored before the actions run. Performing an action
    // can call handle() again for the same name, as Terminate without a process does, and that
    // nested step must see the new state.
    ExtensionSupervisor supervisor;
    if (const auto it = m_supervisors.find(name); it != m_supervisors.end())
        supervisor = it->second;
    const ExtensionState before = supervisor.state;
    const auto actions = supervisor.transition(event, m_clock.monotonic());
    m_supervisors[name] = supervisor;
    if (supervisor.state != before)
        appendLog(name, supervisor.state.label());
    for (const SupervisorAction& action : actions)
        perform(action, name);
    onChange();
}

ExtensionState ExtensionManager::state(const QString& name) const
{
    const auto it = m_supervisors.find(name);
    return it == m_supervisors.end() ? ExtensionState{} : it->second.state;
}

void ExtensionManager::perform(const SupervisorAction& action, const QString& name)
{
    std::visit(Overloaded{
                   [&](const SupervisorAction::ScheduleRestart& restart) {
                       // The delay is a floating-point number of seconds: 1.5 sets the deadline
                       // one and a half seconds after the clock's present time. Assigning to the
                       // map replaces an earlier deadline of the same extension.
                       const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(restart.delay));
                       m_restarts[name] = m_clock.monotonic() + delay;
                       armRestartTimer();
                   },
                   [&](const SupervisorAction::Spawn&) { spawn(name); },
                   [&](const SupervisorAction::Terminate&) {
                       // Without a process, for instance while the settings are still being read,
                       // no exit would be reported. The expected Exit sent here lets the
                       // supervisor complete its stop.
                       if (const auto process = this->process(name))
                           process->stop();
                       else
                           handle(name, {SupervisorEvent::Exit{true, {}}});
                   },
                   [&](const SupervisorAction::ClearUI&) {
                       // An absent entry is how the query methods recognise an extension that
                       // shows nothing, so the entries are erased, not emptied.
                       m_trees.erase(name);
                       m_docks.erase(name);
                       m_statuses.erase(name);
                       m_palettes.erase(name);
                       m_footers.erase(name);
                   },
               },
               action.value);
}

void ExtensionManager::runDueTimers()
{
    const auto now = m_clock.monotonic();
    // The due names are collected first, because handling RestartDue can change m_restarts, which
    // must not happen while it is being walked.
    QStringList due;
    for (const auto& [name, when] : m_restarts) {
        if (when <= now)
            due.append(name);
    }
    for (const QString& name : due) {
        // handle() leaves the entry in place for RestartDue, so it is erased here; left in, it
        // would be due again at once.
        m_restarts.erase(name);
        handle(name, {SupervisorEvent::RestartDue{}});
    }
    // Needed even when nothing was due: a timer that fired early is set again for the time that
    // remains.
    armRestartTimer();
}

void ExtensionManager::armRestartTimer()
{
    if (m_restarts.empty()) {
        m_restartTimer.stop();
        return;
    }
    auto next = m_restarts.begin()->second;
    for (const auto& [name, when] : m_restarts)
        next = std::min(next, when);
    // Rounded up, so the timer is not set short of the deadline: 1.2 ms left becomes 2 ms. A
    // deadline already past would give a negative wait and is raised to 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - m_clock.monotonic());
    m_restartTimer.start(std::max<std::chrono::milliseconds>(wait, 0ms));
}

void ExtensionManager::spawn(const QString& name)
{
    const FoundExtension* found = foundNamed(name);
    if (!found)
        return;
    // Numbers the starts of this name, so that a start overtaken by a later one can be recognised
    // once its settings arrive.
    const std::int64_t generation = ++m_launches[name];
    // Copied, because a rescan may replace m_found while the settings are being read.
    const FoundExtension extension = *found;
    // The configuration may be ready at once; the start still comes from the
    // event loop, so the step that asked for it finishes first.
    const QPointer<ExtensionManager> self(this);
    // This continuation may run on whichever thread completes the future. It therefore touches
    // nothing of the manager and just queues the rest for the main thread, where the guarded
    // pointer is tested.
    m_settings.readExtensionSettings(extension).then([self, extension, generation](ExtensionSettings::Config config) {
        later([self, extension, generation, config = std::move(config)] {
            if (!self)
                return;
            const auto launches = self->m_launches.find(extension.name);
            // If starts 1 and 2 are both waiting for settings, start 1 finds 2 stored here and
            // ends without a launch. A disable in the meantime shows in the state, which is then
            // no longer Starting.
            const bool newest = launches != self->m_launches.end() && launches->second == generation;
            if (newest && self->state(extension.name).is<ExtensionState::Starting>())
                self->launch(extension, config);
        });
    });
}

void ExtensionManager::launch(const FoundExtension& extension, const ExtensionSettings::Config& config)
{
    const QString name = extension.name;
    // A former process of this name may still be shutting down. It is set aside, so m_procs holds
    // one process a name and the new one need not wait for it.
    retire(name, false);
    auto process = ExtensionProcess::create(extension.dir, m_executable, m_environment, m_clock);
    const QPointer<ExtensionManager> self(this);
    // The handlers are stored in the process itself; a shared pointer captured in them would form
    // a cycle and keep it alive.
    const std::weak_ptr<ExtensionProcess> weak = process;
    process->onMessage = [self, weak, name](const ExtensionMessage& message) {
        if (const auto sender = weak.lock(); self && sender)
            self->handleMessage(message, sender, name);
    };
    process->onStderr = [self, name](const QString& line) {
        if (!self)
            return;
        self->appendLog(name, line);
        self->onChange();
    };
    process->onExit = [self, weak, name](bool expected, const DeferredText& text) {
        if (const auto ended = weak.lock(); self && ended)
            self->processExited(ended, name, expected, text);
    };
    // Entered before the start, so that a handler called during it already finds this process as
    // the current one.
    m_procs[name] = process;
    const HostMessage hello{HostMessage::Hello{supportedExtensionApi, name, extension.dir, storageDirectory(name),
                                               config, m_locale, m_sessions()}};
    if (const auto started = process->start(hello); !started) {
        // The entry is removed before the Exit event, so the supervisor's next actions do not meet
        // a process that never ran.
        m_procs.erase(name);
        handle(name, {SupervisorEvent::Exit{false, QString::fromStdString(started.error().message)}});
        return;
    }
    // A process started after these events went out has missed them, so they are repeated to it:
    // first app.ready, then the last known focus.
    if (m_appReady) {
        process->send({HostMessage::Event{QStringLiteral("app.ready"), JSONValue(JSONValue::Object{})}});
        if (m_focus)
            process->send({HostMessage::Event{QStringLiteral("session.focus"), *m_focus}});
    }
}

void ExtensionManager::retire(const QString& name, bool immediately)
{
    const auto it = m_procs.find(name);
    if (it == m_procs.end())
        return;
    const auto process = it->second;
    m_procs.erase(it);
    // The list keeps the process alive until its exit is reported. The entry is made before the
    // stop or kill, because an exit reported from within that call erases it again.
    m_retired.push_back(process);
    if (immediately)
        process->kill();
    else
        process->stop();
}

void ExtensionManager::processExited(const std::shared_ptr<ExtensionProcess>& process, const QString& name,
                                     bool expected, const DeferredText& text)
{
    // The process is reporting from inside itself: it is released only once
    // that report has returned.
    later([keep = process] {});
    std::erase(m_retired, process);
    const auto it = m_procs.find(name);
    // A retired process ends here without an event; its Exit would otherwise be taken for the end
    // of its successor under the same name.
    if (it == m_procs.end() || it->second != process)
        return;
    m_procs.erase(it);
    // An extension that has left the folder gets no event, since handle() would create its
    // supervisor anew.
    if (foundNamed(name))
        handle(name, {SupervisorEvent::Exit{expected, text}});
}

ExtensionManager::Stamps ExtensionManager::fileStamps(const QString& folder)
{
    QStringList files = extensionLuaFiles(folder);
    files.append(QDir(folder).filePath(QStringLiteral("quenmar.json")));
    Stamps stamps;
    for (const QString& file : files) {
        // A file that vanishes after the listing is left out, which makes the map differ from an
        // earlier one just as a new date does.
        std::error_code error;
        const auto date = std::filesystem::last_write_time(file.toStdString(), error);
        if (!error)
            stamps[file] = date;
    }
    return stamps;
}

QString ExtensionManager::storageDirectory(const QString& name) const
{
    const QString path = QDir(m_dataFolder).filePath(QStringLiteral("extensions/") + name);
    QDir().mkpath(path);
    return path;
}

void ExtensionManager::appendLog(const QString& name, const QString& text)
{
    QStringList& log = m_logs[name];
    // Each text is cut before it is stored and the oldest lines are dropped below, so a talkative
    // extension cannot make its log grow without bound.
    log.append(cutCharacters(text, maximumLogCharacters));
    if (log.size() > maximumLogLines)
        log.remove(0, log.size() - maximumLogLines);
}

void ExtensionManager::stopAll()
{
    // The watcher goes first; a rescan in between would enable again what the loop below disables,
    // as the stored setting stays unchanged.
    if (m_watcher)
        m_watcher->stop();
    m_watcher.reset();
    // The names are copied because handle() writes to m_supervisors, the map walked here.
    QStringList names;
    for (const auto& [name, supervisor] : m_supervisors)
        names.append(name);
    for (const QString& name : names)
        handle(name, {SupervisorEvent::Disable{}});
}

std::shared_ptr<ExtensionProcess> ExtensionManager::process(const QString& name) const
{
    const auto it = m_procs.find(name);
    return it == m_procs.end() ? nullptr : it->second;
}

const FoundExtension* ExtensionManager::foundNamed(const QString& name) const
{
    // The pointer leads into m_found and holds only until the next scan replaces that list.
    const auto it = std::ranges::find(m_found, name, &FoundExtension::name);
    return it == m_found.end() ? nullptr : &*it;
}

// Messages, events and contributions.

bool ExtensionManager::acceptsEvents(const std::shared_ptr<ExtensionProcess>& process, const QString& name) const
{
    // A retired process fails the comparison with the current one. Starting is accepted beside
    // Running because the Ready message itself arrives in that state.
    return process && this->process(name) == process && !process->stopping() && startsOrRuns(state(name));
}

void ExtensionManager::handleMessage(const ExtensionMessage& message, const std::shared_ptr<ExtensionProcess>& process,
                                     const QString& name)
{
    // Decides about contributions and Ready. Log lines are kept even from a process that is
    // stopping, and a refused Run or Secret is still answered, so that its id does not stay
    // without a result.
    const bool accepted = acceptsEvents(process, name);
    std::visit(Overloaded{
                   [](const ExtensionMessage::Pong&) {},
                   [&](const ExtensionMessage::Log& log) {
                       appendLog(name, log.level == u"info" ? log.text : QStringLiteral("[%1] %2").arg(log.level, log.text));
                       onChange();
                   },
                   [&](const ExtensionMessage::Ready&) {
                       if (accepted)
                           handle(name, {SupervisorEvent::Ready{}});
                   },
                   [&](const ExtensionMessage::Panel& panel) {
                       if (accepted)
                           panelStep(panel, name);
                   },
                   [&](const ExtensionMessage::Status& status) {
                       if (accepted)
                           statusStep(status, name);
                   },
                   [&](const ExtensionMessage::Palette& palette) {
                       if (!accepted)
                           return;
                       m_palettes[name] = ExtensionPaletteItem::parseList(palette.items.value_or(JSONValue()));
                       onChange();
                   },
                   [&](const ExtensionMessage::Footer& footer) {
                       if (accepted)
                           footerStep(footer, name);
                   },
                   [&](const ExtensionMessage::Run& run) { runStep(run, process, name, accepted); },
                   [&](const ExtensionMessage::Secret& secret) { secretStep(secret, process, name, accepted); },
               },
               message.value);
}

void ExtensionManager::panelStep(const ExtensionMessage::Panel& panel, const QString& name)
{
    // A missing tree and a null one both take the panel away, along with its dock.
    if (!panel.tree || panel.tree->isNull()) {
        m_trees.erase(name);
        m_docks.erase(name);
        onChange();
        return;
    }
    // A tree parsed along with the message is used as it is; otherwise it is parsed here.
    PanelParse parsed = panel.parsed ? *panel.parsed : PanelParse::parse(*panel.tree);
    if (const auto* tooLarge = std::get_if<PanelParse::TooLarge>(&parsed.value)) {
        // Retiring comes first: the exit caused by the kill then no longer belongs to the current
        // process, and the supervisor receives just the event below with its explanation.
        retire(name, true);
        handle(name, {SupervisorEvent::Exit{false, DeferredText::translated(
                                                       QT_TR_NOOP("Panel zu groß (%1 Knoten, höchstens %2)"),
                                                       {QString::number(tooLarge->nodes),
                                                        QString::number(PanelParse::maximumNodes)})}});
        return;
    }
    auto& result = std::get<PanelParse::Parsed>(parsed.value);
    result.warnings.removeDuplicates();
    for (const QString& warning : result.warnings)
        appendLog(name, warning);
    m_trees[name] = std::move(result.tree);
    // Whatever is not "left" goes to the right, "top" and "bottom" included, which matches the
    // default in dockPanels().
    m_docks[name] = panel.dock == u"left" ? Dock::left : Dock::right;
    onChange();
}

void ExtensionManager::statusStep(const ExtensionMessage::Status& status, const QString& name)
{
    std::optional<ExtensionStatusItem> entry;
    if (status.item && !status.item->isNull()) {
        entry = parseStatusEntry(*status.item);
        if (!entry)
            appendLog(name, localized("Knoten „%1“ ohne Feld „%2“ übersprungen")
                                .arg(QStringLiteral("status"), QStringLiteral("text")));
    }
    // A null item and one that cannot be parsed both remove the former status; the second also
    // leaves a log line.
    if (entry) {
        // The name is the one the process was launched under, not one taken from the message.
        entry->name = name;
        m_statuses[name] = std::move(*entry);
    } else {
        m_statuses.erase(name);
    }
    onChange();
}

void ExtensionManager::footerStep(const ExtensionMessage::Footer& footer, const QString& name)
{
    FooterParse parsed = FooterParse::parseList(footer.items.value_or(JSONValue()));
    parsed.warnings.removeDuplicates();
    // Sorted, so that the same set of warnings is logged in the same order however the items are
    // arranged.
    std::ranges::sort(parsed.warnings);
    for (const QString& warning : parsed.warnings)
        appendLog(name, warning);
    if (parsed.items.isEmpty())
        m_footers.erase(name);
    else
        m_footers[name] = std::move(parsed.items);
    onChange();
}

namespace {

// The queued call holds the process only weakly: calls still queued at exit
// are deleted while Qt holds its event queue's lock, and the process's
// notifiers, going with it, would wait on that lock.
void refuseRun(const std::shared_ptr<ExtensionProcess>& process, std::int64_t id, const QString& text)
{
    later([weak = std::weak_ptr(process), id, text] {
        if (const auto process = weak.lock())
            process->send({HostMessage::Result{id, 1, QString(), text}});
    });
}

QString stoppingText()
{
    return QStringLiteral("quenmar: extension is stopping\n");
}

}  // namespace

// Each extension's commands run one after the other, each started from the
// event loop once the one before has been answered: an extension that calls
// `run` in a loop takes its turn beside the control socket's own clients and
// the other extensions instead of ahead of them, and what waits stays small.
void ExtensionManager::runStep(const ExtensionMessage::Run& run, const std::shared_ptr<ExtensionProcess>& process,
                               const QString& name, bool accepted)
{
    if (!accepted)
        return refuseRun(process, run.id, stoppingText());
    RunQueue& queue = m_runs[name];
    // The command being run has already left the queue, so the limit counts just those behind it.
    if (queue.waiting.size() >= waitingRunLimit)
        return refuseRun(process, run.id,
                         localized("quenmar: zu viele Befehle dieser Extension in der Warteschlange (höchstens %1)\n")
                             .arg(waitingRunLimit));
    // The queue belongs to the name and outlasts a restart, so each command carries the process
    // that asked for it and must get the answer.
    queue.waiting.push_back({run.id, run.argv, process});
    if (!queue.running)
        startNextRun(name);
}

void ExtensionManager::startNextRun(const QString& name)
{
    RunQueue& queue = m_runs[name];
    if (queue.running || queue.waiting.empty())
        return;
    // Stays set until the command has been answered or refused, which is what keeps a second one
    // from starting beside it.
    queue.running = true;
    queue.starting = std::move(queue.waiting.front());
    queue.waiting.pop_front();
    // From the event loop, not from here: most commands are answered at once,
    // and a burst of them run back to back would hold up everything else.
    later([self = QPointer<ExtensionManager>(this), name] {
        if (self)
            self->runStarting(name);
    });
}

void ExtensionManager::runStarting(const QString& name)
{
    RunQueue& queue = m_runs[name];
    // startNextRun() fills this before it queues the call, and the dereference relies on that.
    WaitingRun run = std::move(*queue.starting);
    queue.starting.reset();
    const auto next = [self = QPointer<ExtensionManager>(this), name] {
        if (!self)
            return;
        // The queue is looked up again by name, since this usually runs long after the method has
        // returned.
        self->m_runs[name].running = false;
        self->startNextRun(name);
    };
    // Its process was replaced or stopped while the command waited.
    if (!acceptsEvents(run.process, name)) {
        refuseRun(run.process, run.id, stoppingText());
        return next();
    }
    // Both continuations run on the main thread, where the queues are used. A cancelled command
    // also has to call next, or running would stay set and the extension's later commands would
    // wait for good.
    m_control(run.argv)
        .then(mainThreadContext(),
              [next, process = run.process, id = run.id](const ControlReply& reply) {
                  process->send({HostMessage::Result{id, reply.status, reply.stdoutText, reply.stderrText}});
                  next();
              })
        .onCanceled(mainThreadContext(), next);
}

void ExtensionManager::secretStep(const ExtensionMessage::Secret& secret,
                                  const std::shared_ptr<ExtensionProcess>& process, const QString& name, bool accepted)
{
    const std::int64_t id = secret.id;
    if (!accepted) {
        later([process, id] { process->send({HostMessage::Result{id, 1, QString(), QString()}}); });
        return;
    }
    // The continuation captures the process and the id but not the manager, so an answer that
    // arrives late does not touch a manager already destroyed.
    secretOp(name, secret.op, secret.key, secret.value)
        .then(mainThreadContext(), [process, id](const std::pair<std::int32_t, QString>& outcome) {
            process->send({HostMessage::Result{id, outcome.first, outcome.second, QString()}});
        });
}

QFuture<std::pair<std::int32_t, QString>> ExtensionManager::secretOp(const QString& name, const QString& op,
                                                                     const QString& key,
                                                                     const std::optional<QString>& value) const
{
    using Outcome = std::pair<std::int32_t, QString>;
    const QString service = QString::fromLatin1(ExtensionSettings::keychainService);
    // The extension's name comes from the manager; the message supplies no more than the key.
    const QString account = ExtensionSettings::ownSecretAccount(m_settings.profile(), name, key);
    const KeychainStore& keychain = m_settings.keychain();
    if (op == u"get") {
        return keychain.read(service, account).then([](const std::optional<QString>& secret) {
            // An empty secret is reported like a missing one, so a "set" without a value, which
            // writes an empty string, reads back as status 1.
            return secret && !secret->isEmpty() ? Outcome{0, *secret} : Outcome{1, QString()};
        });
    }
    if (op == u"set") {
        return keychain.write(service, account, value.value_or(QString())).then([](bool stored) {
            return Outcome{stored ? 0 : 1, QString()};
        });
    }
    // Answers 0 without looking at an outcome, unlike "set", which reports whether the value was
    // stored.
    if (op == u"delete")
        return keychain.remove(service, account).then([] { return Outcome{0, QString()}; });
    return QtFuture::makeReadyFuture(Outcome{1, QString()});
}

void ExtensionManager::emitEvent(const QString& event, const JSONValue& data)
{
    // Remembered even when no process runs, because launch() repeats both events to processes
    // started later.
    if (event == u"app.ready")
        m_appReady = true;
    if (event == u"session.focus")
        m_focus = data;
    // Sending may end a process whose queue is full; the walk goes on over a copy.
    const auto processes = m_procs;
    for (const auto& [name, process] : processes) {
        // Tested anew for each process, as a send earlier in the walk may have changed the state
        // of another.
        if (acceptsEvents(process, name))
            process->send({HostMessage::Event{event, data}});
    }
}

void ExtensionManager::sendTo(const QString& name, const QString& id, const QString& event)
{
    const auto target = process(name);
    // process() gives null for a name without a process, and acceptsEvents() refuses null, so the
    // target is dereferenced only when there is one.
    if (acceptsEvents(target, name))
        target->send({HostMessage::Event{event, JSONValue(JSONValue::Object{{QStringLiteral("id"), JSONValue(id)}})}});
}

void ExtensionManager::sendUIAction(const QString& name, const QString& id)
{
    sendTo(name, id, QStringLiteral("ui.action"));
}

void ExtensionManager::sendPaletteSelect(const QString& name, const QString& id)
{
    sendTo(name, id, QStringLiteral("palette.select"));
}

void ExtensionManager::setLocale(const QString& code)
{
    if (code == m_locale)
        return;
    // Stored as well as sent: a process launched later learns the locale from its hello message.
    m_locale = code;
    emitEvent(QStringLiteral("app.locale"), JSONValue(JSONValue::Object{{QStringLiteral("locale"), JSONValue(code)}}));
}

QList<PanelEntry> ExtensionManager::dockPanels(Dock side) const
{
    QList<PanelEntry> panels;
    // Walking the found list instead of the map keeps the panels in the sorted order of the scan
    // and passes over extensions no longer found.
    for (const FoundExtension& extension : m_found) {
        const auto tree = m_trees.find(extension.name);
        if (tree == m_trees.end())
            continue;
        const auto dock = m_docks.find(extension.name);
        if ((dock == m_docks.end() ? Dock::right : dock->second) == side)
            panels.append({extension.name, tree->second});
    }
    return panels;
}

QList<ExtensionStatusItem> ExtensionManager::statusItems() const
{
    QList<ExtensionStatusItem> items;
    for (const FoundExtension& extension : m_found) {
        if (const auto entry = m_statuses.find(extension.name); entry != m_statuses.end())
            items.append(entry->second);
    }
    return items;
}

QList<FooterEntry> ExtensionManager::footerItems() const
{
    QList<FooterEntry> entries;
    for (const FoundExtension& extension : m_found) {
        if (const auto items = m_footers.find(extension.name); items != m_footers.end()) {
            for (const FooterItem& item : items->second)
                entries.append({extension.name, item});
        }
    }
    return entries;
}

QList<std::pair<QString, ExtensionPaletteItem>> ExtensionManager::paletteItems() const
{
    QList<std::pair<QString, ExtensionPaletteItem>> entries;
    for (const FoundExtension& extension : m_found) {
        if (const auto items = m_palettes.find(extension.name); items != m_palettes.end()) {
            // Each item is paired with its extension's name, which sendPaletteSelect() needs
            // beside the id to reach the right process.
            for (const ExtensionPaletteItem& item : items->second)
                entries.append({extension.name, item});
        }
    }
    return entries;
}

}  // namespace quenmar
