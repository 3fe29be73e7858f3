/*
 * Joins the extension manager to the application in both directions. Outward, session changes,
 * focus and locale become events for the extensions, and control commands from them are answered
 * by the delegate's dispatcher. Inward, their panels, status texts, footer items and palette
 * entries are copied into the windows, and clicks on them are sent back. The delegate must be
 * bound before start, which creates the manager; until then events are dropped and the queries
 * return empty lists.
 */
#include "app/LiveExtensionServices.h"

#include "app/AppDelegate.h"
#include "control/ControlDispatcher.h"
#include "extensions/ExtensionManager.h"
#include "extensions/ExtensionsFolder.h"
#include "extensionviews/ExtensionsModel.h"
#include "extensionviews/ExtensionsView.h"
#include "platform/Localized.h"
#include "sessions/SessionRegistry.h"
#include "statusbar/StatusBarView.h"
#include "ui/ExtensionPanelBase.h"
#include "ui/FooterBarBase.h"
#include "ui/Localization.h"
#include "ui/MainWindowController.h"
#include "ui/SheetPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPromise>

#include <algorithm>

namespace quenmar {

namespace {

// An absent value becomes a default JSONValue, so the field stays in the object instead of
// disappearing.
JSONValue optionalText(const std::optional<QString>& text)
{
    return text ? JSONValue(*text) : JSONValue();
}

JSONValue::Object sessionData(const JSONValue& snapshot)
{
    return {{QStringLiteral("session"), snapshot}};
}

}  // namespace

LiveExtensionServices::LiveExtensionServices() : LiveExtensionServices(Options{}) {}

LiveExtensionServices::LiveExtensionServices(Options options) : m_options(std::move(options)) {}

LiveExtensionServices::~LiveExtensionServices() = default;

void LiveExtensionServices::bind(AppDelegate& delegate)
{
    m_delegate = &delegate;
}

// The fixed shape in which extensions see a session; all fields are present in each snapshot. A
// custom name takes precedence over the default title.
JSONValue LiveExtensionServices::snapshot(const Session& session, const std::optional<QString>& group)
{
    return JSONValue::Object{
        {QStringLiteral("key"), session.id},
        {QStringLiteral("title"), session.customName ? *session.customName : session.defaultTitle()},
        {QStringLiteral("cwd"), session.cwd},
        {QStringLiteral("branch"), optionalText(session.branch)},
        {QStringLiteral("sessionId"), session.sessionId},
        {QStringLiteral("state"), sessionStatusText(session.status())},
        {QStringLiteral("group"), optionalText(group)},
    };
}

JSONValue LiveExtensionServices::snapshotOf(const Session& session) const
{
    // The group is not part of the session, so it is looked up in the store by the session's id.
    // Without a delegate or a group the field stays without a value.
    std::optional<QString> group;
    if (m_delegate) {
        if (const std::optional<Group> found = m_delegate->store().groupContaining(session.id))
            group = found->name;
    }
    return snapshot(session, group);
}

// Compares the last known sessions with the present list. With a and b known and the list now
// holding a with another status and c, the result is session.status for a, session.new for c and
// session.remove for b. Only the status is compared, so a new title or branch alone raises no
// event. A removed session is reported with its last known data.
QList<LiveExtensionServices::SessionEvent> LiveExtensionServices::sessionEventsSince(const QMap<QString, Session>& old,
                                                                                   const QList<Session>& sessions)
{
    QList<SessionEvent> events;
    QSet<QString> present;
    for (const Session& session : sessions) {
        present.insert(session.id);
        const auto before = old.constFind(session.id);
        if (before == old.cend())
            events.append({QStringLiteral("session.new"), session});
        else if (before->status() != session.status())
            events.append({QStringLiteral("session.status"), session});
    }
    // QMap keeps its keys in ascending order.
    for (auto it = old.cbegin(); it != old.cend(); ++it) {
        if (!present.contains(it.key()))
            events.append({QStringLiteral("session.remove"), it.value()});
    }
    return events;
}

// A title wins outright. Otherwise the non-empty ones of label and text are joined by a blank:
// "CPU" and "40%" give "CPU 40%", "CPU" alone stays "CPU", and with neither the item's id is used.
QString LiveExtensionServices::footerLabel(const FooterItem& item)
{
    if (item.title)
        return *item.title;
    QStringList parts;
    for (const auto& part : {item.label, item.text}) {
        if (part && !part->isEmpty())
            parts << *part;
    }
    return parts.isEmpty() ? item.id : parts.join(u' ');
}

void LiveExtensionServices::start(const ProcessEnvironment& agentEnvironment)
{
    // The manager is made once and kept, so a repeated start changes nothing, not even the
    // environment.
    if (m_manager)
        return;
    ExtensionManager::Setup setup;
    setup.environment = agentEnvironment;
    setup.catalogDir = m_options.catalogDir.isEmpty() ? extensionsFolder() : m_options.catalogDir;
    setup.executable = m_options.executable;
    setup.dataFolder = m_options.dataFolder;
    setup.clock = m_options.clock;
    setup.locale = Localization::languageCode();
    // The callbacks below may run after the delegate is gone, so they hold a guarded pointer and
    // test it at each call.
    QPointer<AppDelegate> delegate = m_delegate;
    setup.control = [delegate](const QStringList& argv) {
        // QPromise can only be moved, while the reply callback has to be copyable; sharing it lets
        // the queued call and the later answer complete the same promise.
        auto promise = std::make_shared<QPromise<ExtensionManager::ControlReply>>();
        QFuture<ExtensionManager::ControlReply> future = promise->future();
        promise->start();
        // Moves the work to the application's thread, where the delegate lives. A caller on
        // another thread gets the future back at once and the answer arrives through it.
        QMetaObject::invokeMethod(qApp, [delegate, argv, promise] {
            const auto finish = [promise](const ExtensionManager::ControlReply& reply) {
                // The result is added before finishing; a finished promise takes no more results.
                promise->addResult(reply);
                promise->finish();
            };
            if (!delegate) {
                // Even during shutdown the promise gets a reply, with status 1 and a message, so
                // nobody waits on a future that never completes.
                finish({1, {}, QStringLiteral("quenmar: Quenmar beendet sich\n")});
                return;
            }
            ControlRequest request;
            for (const QString& argument : argv)
                request.argv.push_back(argument.toStdString());
            // The request carries the home folder as its working folder, whichever extension sent
            // it.
            request.cwd = QDir::homePath().toStdString();
            delegate->controlDispatcher().answerControl(request, [finish](const ControlResponse& response) {
                finish({response.status, QString::fromStdString(response.standardOutput),
                        QString::fromStdString(response.standardError)});
            });
        });
        return future;
    };
    // Called by the manager when it wants the current list; before the registry exists the list is
    // empty.
    setup.sessions = [this, delegate] {
        QList<JSONValue> list;
        if (!delegate || !delegate->sessionRegistry())
            return list;
        for (const Session& session : delegate->sessionRegistry()->sessions())
            list.append(snapshotOf(session));
        return list;
    };
    m_manager = std::make_unique<ExtensionManager>(std::move(setup));
    // A single-shot timer of zero length gathers changes: three reports within one pass of the
    // event loop lead to one refresh of the windows.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    QObject::connect(&m_refresh, &QTimer::timeout, [this] { refreshAllWindows(); });
    m_manager->onChange = [this] {
        if (!m_refresh.isActive())
            m_refresh.start();
    };
    // The overlay and the change callback are in place before the manager starts, so changes
    // reported during the start are not missed.
    setUpExtensionsOverlay();
    m_manager->start();
    refreshAllWindows();
}

void LiveExtensionServices::setUpExtensionsOverlay()
{
    // The model works on the manager by reference, so the manager has to outlive it.
    m_extensionsModel = std::make_unique<ExtensionsModel>(*m_manager, *m_options.clock);
    if (!m_delegate)
        return;
    SheetPresenter& sheets = m_delegate->sheets();
    // The presenter keeps the callbacks below, so they hold the model guarded and yield no widget
    // once it is gone.
    QPointer<ExtensionsModel> model(m_extensionsModel.get());
    // Return belongs to the search field and the setting fields, not to closing.
    sheets.setPanelContent(SheetPresenter::Panel::extensions,
                           {[model]() -> QWidget* { return model ? new ExtensionsView(*model) : nullptr; },
                            OverlayPanel::Placement::centered, false});
    // The model knows the overlay only while the extensions panel is the open one and gets null
    // for any other. Key forwarding relies on this to tell whether the panel is showing. The model
    // is also the connection's context, so the connection ends with it.
    QObject::connect(&sheets, &SheetPresenter::openPanelChanged, m_extensionsModel.get(), [model, &sheets] {
        if (model)
            model->setWindow(sheets.openPanel() == SheetPresenter::Panel::extensions ? sheets.overlay() : nullptr);
    });
}

// Lets a key through to the list in steps: it must be a key press, the panel must be visible, the
// focus must not lie outside it, no text may be in editing, and the key must be one the model
// knows. Each failed step returns false, which leaves the key to its usual handling.
bool LiveExtensionServices::forwardKeyToExtensionsSheet(QKeyEvent* event)
{
    if (!m_extensionsModel || !m_delegate || event->type() != QEvent::KeyPress)
        return false;
    QWidget* overlay = m_extensionsModel->window();
    if (!overlay || !overlay->isVisible())
        return false;
    QWidget* focus = QApplication::focusWidget();
    // Focus in another widget keeps the key there. No focus at all counts as belonging to the
    // panel.
    if (focus && focus != overlay && !overlay->isAncestorOf(focus))
        return false;
    // A text being edited keeps its keys. A control the user moved to with
    // Tab keeps its own, Space and the arrows; R and L reach the list.
    if (m_extensionsModel->isEditingText())
        return false;
    const std::optional<ExtensionsModel::Key> key = ExtensionsModel::keyEquivalent(*event);
    if (!key)
        return false;
    // On a focused button Space must press the button, so it is not taken; the letter R on the
    // same button goes on to the list.
    const bool controlsOwn = key->arrow != ExtensionsModel::Key::Arrow::none || key->character == u' ';
    if (controlsOwn && (qobject_cast<QAbstractButton*>(focus) || qobject_cast<QPlainTextEdit*>(focus)))
        return false;
    return m_extensionsModel->handleKey(*key);
}

void LiveExtensionServices::emitEvent(const QString& event, const QJsonObject& data)
{
    if (m_manager)
        m_manager->emitEvent(event, JSONValue::fromJson(data));
}

void LiveExtensionServices::sessionFocused(const Session& session)
{
    if (m_manager)
        m_manager->emitEvent(QStringLiteral("session.focus"), sessionData(snapshotOf(session)));
}

void LiveExtensionServices::stopAll()
{
    if (m_manager)
        m_manager->stopAll();
}

void LiveExtensionServices::sendLocale()
{
    if (m_manager)
        m_manager->setLocale(Localization::languageCode());
}

void LiveExtensionServices::syncSessions(const QList<Session>& sessions)
{
    // Keyed by session id for the next comparison; if an id occurs twice, the first session is
    // kept.
    QMap<QString, Session> next;
    for (const Session& session : sessions) {
        if (!next.contains(session.id))
            next.insert(session.id, session);
    }
    // The known sessions are replaced even without a manager, so those present before the start
    // are not announced as new afterwards. It also happens before any event goes out, so a nested
    // call would compare with the new state.
    const QMap<QString, Session> previous = std::exchange(m_sessions, next);
    if (!m_manager)
        return;
    for (const auto& [event, session] : sessionEventsSince(previous, sessions)) {
        const JSONValue shot = snapshotOf(session);
        JSONValue::Object data = sessionData(shot);
        // A status event carries the state twice, inside the session snapshot and again at the top
        // level.
        if (event == QLatin1String("session.status"))
            data.emplace(QStringLiteral("state"), sessionStatusText(session.status()));
        m_manager->emitEvent(event, data);
    }
}

void LiveExtensionServices::sendUIAction(const QString& name, const QString& id) const
{
    if (m_manager)
        m_manager->sendUIAction(name, id);
}

void LiveExtensionServices::refreshAllWindows()
{
    if (!m_delegate)
        return;
    for (MainWindowController* window : m_delegate->windows())
        fillWindow(*window);
}

// Copies the manager's present state into one window. Without a manager empty lists are set, which
// clears whatever the window showed.
void LiveExtensionServices::fillWindow(MainWindowController& window) const
{
    const bool present = m_manager != nullptr;
    window.setRightDockPanels(present ? m_manager->dockPanels(Dock::right) : QList<PanelEntry>{});
    window.setLeftDockPanels(present ? m_manager->dockPanels(Dock::left) : QList<PanelEntry>{});
    if (StatusBarView* bar = AppDelegate::barOf(window)) {
        QList<ExtensionStatusItem> items = present ? m_manager->statusItems() : QList<ExtensionStatusItem>{};
        // Compared first, so the bar is repainted only when its items really differ.
        if (items != bar->extensionItems) {
            bar->extensionItems = std::move(items);
            bar->update();
        }
    }
    window.setFooterEntries(present ? m_manager->footerItems() : QList<FooterEntry>{});
}

void LiveExtensionServices::applyWindowUI(MainWindowController& window)
{
    // The services live as long as the delegate; the manager may not yet.
    const auto forward = [this](const QString& name, const QString& id) { sendUIAction(name, id); };
    window.extensionPanel()->onAction = forward;
    window.leftDockPanel()->onAction = forward;
    if (StatusBarView* bar = AppDelegate::barOf(window))
        bar->onExtensionAction = forward;
    window.footer()->onAction = forward;
    // Filled at once, so a new window does not wait for the next change to show what the
    // extensions already offer.
    fillWindow(window);
}

QList<PaletteCommand> LiveExtensionServices::statusCommands() const
{
    if (!m_manager)
        return {};
    QList<std::pair<QString, std::pair<QString, QString>>> entries;  // name, (label, action)
    for (const ExtensionStatusItem& item : m_manager->statusItems()) {
        // Items without an action are display only and get no palette command.
        if (item.action)
            entries.append({item.name, {item.text, *item.action}});
    }
    for (const FooterEntry& entry : m_manager->footerItems()) {
        if (entry.item.action)
            entries.append({entry.name, {footerLabel(entry.item), *entry.item.action}});
    }
    QList<PaletteCommand> commands;
    QPointer<AppDelegate> delegate = m_delegate;
    for (const auto& [name, labelled] : entries) {
        const auto& [label, action] = labelled;
        // The extension's name comes before the label, so equal labels of two extensions stay
        // apart: "notes" and "Sync" give "Statusleiste: notes · Sync". The delegate is tested when
        // the command runs, because this object lives as long as it does.
        commands.append(PaletteCommand{localized("Statusleiste: %1 · %2").arg(name, label),
                                       [this, delegate, name, action] {
                                           if (delegate)
                                               sendUIAction(name, action);
                                       }});
    }
    return commands;
}

QList<NewSessionModel::Candidate> LiveExtensionServices::newSessionCandidates() const
{
    if (!m_manager)
        return {};
    QList<NewSessionModel::Candidate> candidates;
    QPointer<AppDelegate> delegate = m_delegate;
    for (const auto& [name, item] : m_manager->paletteItems()) {
        NewSessionModel::Candidate candidate;
        // The prefix and the extension's name keep ids of different extensions apart: item 7 of
        // "notes" becomes "ext:notes:7".
        candidate.path = QStringLiteral("ext:") + name + u':' + item.id;
        // The group serves as the tag, else the detail, else an empty text.
        candidate.tag = item.group.value_or(item.detail.value_or(QString()));
        candidate.title = item.title;
        candidate.detail = item.detail;
        // The name and id are copied into the closure, since the choice comes long after the
        // loop's item is gone.
        candidate.select = [this, delegate, name, id = item.id] {
            if (!delegate)
                return;
            delegate->sheets().dismiss();
            // Tested again because the choice runs later than the check at the top.
            if (m_manager)
                m_manager->sendPaletteSelect(name, id);
        };
        candidates.append(std::move(candidate));
    }
    return candidates;
}

}  // namespace quenmar
