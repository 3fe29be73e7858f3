/*
 * Runs a control dispatcher and its socket server inside the test process, on a real group store,
 * session registry and attach manager, with a shell script standing in for the agent. TestHost is
 * the side the dispatcher acts on: it logs requests as plain text and carries them out at once on
 * the shared store, registry and attach manager. A test reaches the dispatcher by typing into a
 * tile, by launching the command line program, or by calling it directly through ask. Sessions
 * have to be registered before start can give them a terminal, and a tile needs its shell prompt
 * before runInTile types into it.
 */
#include "ControlRig.h"

#include "support/Fixtures.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <mutex>
#include <optional>

namespace quenmar::test {

namespace {

// Stands in for claude: records its arguments (NUL separated) under the
// session's key, then is a shell the test can type into.
constexpr const char* fakeClaude = R"(#!/bin/sh
printf '%s\0' "$@" > "$FAKE_RECORD/$QUENMAR_SESSION_KEY.args"
exec /bin/sh
)";

QString q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

}  // namespace

void TestHost::select(const QStringList& keys, bool toggle, bool moveKeyboard)
{
    log.append(QStringLiteral("select %1 %2 %3").arg(keys.join(u','), toggle ? u"toggle"_qs : u"replace"_qs,
                                                     moveKeyboard ? u"keyboard"_qs : u"-"_qs));
    // Both replacing and toggling leave zen mode.
    zenFlag = false;
    if (!toggle) {
        selectedKeys = keys;
        return;
    }
    // Each key flips its own state: with a and b selected, toggling b and c leaves a and c. A key
    // listed twice flips twice and ends as it began.
    for (const QString& key : keys)
        if (!selectedKeys.removeOne(key))
            selectedKeys.append(key);
}

void TestHost::focus(const QString& key, bool moveKeyboard)
{
    log.append(QStringLiteral("focus %1 %2").arg(key, moveKeyboard ? u"keyboard"_qs : u"-"_qs));
    focusedKey = key;
}

ControlResult<QString> TestHost::startSession(const std::optional<Group>& group, const QString& folder, bool visible,
                                              const std::optional<QString>& firstPrompt,
                                              const std::optional<QString>& key,
                                              const std::optional<LocalModelRef>& model)
{
    // The arguments are kept as received, so a test can tell a missing group or key from one
    // filled in below.
    starts.push_back({group ? std::optional(group->id) : std::nullopt, folder, visible, firstPrompt, key, model});
    Session session;
    session.id = key.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
    session.sessionId = session.id;
    session.cwd = folder;
    // An explicit group wins, then a local group for the folder; only when neither exists is a new
    // one made and added to the store, since assignSession needs its id.
    std::optional<Group> home = group ? group : m_store.localGroupForFolder(folder);
    if (!home) {
        home = m_store.makeGroup(folder);
        m_store.add(*home);
    }
    m_store.assignSession(session.id, home->id);
    // The prompt is filed under the session id before startAgentSession runs, so that it is
    // already there when the agent is launched.
    if (firstPrompt)
        m_attach.initialPrompts.insert(session.id, *firstPrompt);
    m_registry.add(session);
    // Toggling adds the new session beside the tiles already selected, where a replacing select
    // would drop them.
    if (visible)
        select({session.id}, true, true);
    m_attach.startAgentSession(session);
    return session.id;
}

// Only logs the request and returns a fixed key; no session is registered and no ssh is started.
ControlResult<QString> TestHost::startRemoteSession(const QString& host, const std::optional<QString>& tmux,
                                                    bool visible)
{
    log.append(QStringLiteral("remote %1 %2 %3").arg(host, tmux.value_or(u"-"_qs), visible ? u"visible"_qs : u"-"_qs));
    return QStringLiteral("ssh-00000000-0000-4000-8000-000000000000");
}

// Closes without asking, whatever force says; the flag only shows up in the log as force or ask.
ControlResult<void> TestHost::confirmCloseSession(const QString& key, bool force)
{
    log.append(QStringLiteral("close %1 %2").arg(key, force ? u"force"_qs : u"ask"_qs));
    m_attach.close(key, true);
    m_store.removeSession(key);
    m_registry.remove({key});
    return {};
}

ControlResult<void> TestHost::confirmCloseGroup(const QString& id, bool force)
{
    log.append(QStringLiteral("close-group %1 %2").arg(id, force ? u"force"_qs : u"ask"_qs));
    const auto group = m_store.groupWithId(id);
    // An unknown id counts as success, and the log line is written all the same.
    if (!group)
        return {};
    for (const QString& key : group->sessionIds)
        m_attach.close(key, true);
    m_store.removeGroup(id);
    m_registry.remove(QSet<QString>(group->sessionIds.begin(), group->sessionIds.end()));
    return {};
}

ControlRig::ControlRig(std::optional<ClaudeCLI> realCli)
{
    // The redirect comes before the other objects are built, so settings they read come from the
    // test's own folder.
    settings = std::make_unique<SettingsDefaults>(q(home.configHome() / "einstellungen.json"));
    redirect = std::make_unique<SettingsDefaults::Redirect>(*settings);
    writeFile(home.root() / "claude", fakeClaude);
    // The script must be executable to be launched as the agent.
    std::filesystem::permissions(home.root() / "claude", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(project());
    std::filesystem::create_directories(home.root() / "record");
    std::filesystem::create_directories(home.root() / "claude-config");
    // With a real CLI none of this environment applies. Otherwise PATH puts the built binaries
    // first so a tile finds them, PS1 is the prompt that start waits for, and FAKE_RECORD is where
    // the script leaves its arguments.
    const ClaudeCLI cli = realCli ? *realCli : ClaudeCLI(q(home.root() / "claude"),
                        {{"PATH", q(binaryFolder()) + u":/usr/bin:/bin"_qs},
                         {"HOME", q(home.home())},
                         {"CLAUDE_CONFIG_DIR", q(home.root() / "claude-config")},
                         {"SHELL", "/bin/sh"},
                         {"PS1", "bereit> "},
                         {"FAKE_RECORD", q(home.root() / "record")}});
    registry = std::make_unique<SessionRegistry>(cli, q(home.dataFolder() / "sessions.json"), clock);
    store = std::make_unique<GroupStore>(q(home.dataFolder() / "groups.json"));
    attach = std::make_unique<AttachManager>(cli, clock);
    // The host works on the three objects above, so they have to exist first, and the dispatcher
    // in turn needs the host.
    host = std::make_unique<TestHost>(*store, *registry, *attach);
    dispatcher = std::make_unique<ControlDispatcher>(*store, *host, clock);
    dispatcher->setServices(registry.get(), attach.get());
    dispatcher->sshConfigPath = q(home.home() / ".ssh/config");
    server = std::make_unique<ControlServer>(
        AttachManager::socketPath().value().toStdString(),
        [this](const ControlRequest& request, std::int32_t peer, ControlServer::Reply reply) {
            if (!dispatcher) {
                reply(ControlResponse::quitting());
                return;
            }
            dispatcher->answer(request, peer, [this, reply](const ControlResponse& response) {
                // Counts replies to socket requests only, since ask bypasses this handler.
                ++repliesGiven;
                reply(response);
            });
        });
    EXPECT_TRUE(server->start());
}

// Requests are cut off first, then the dispatcher goes, and the attach manager stays until its
// terminals' processes have been killed. The negative pid signals the whole process group instead
// of one process.
ControlRig::~ControlRig()
{
    server->stop();
    dispatcher.reset();
    for (const QString& key : attach->terminalKeys())
        ::kill(-attach->terminal(key)->processId(), SIGKILL);
    attach.reset();
}

void ControlRig::addGroup(const QString& id, const QString& name, const QStringList& keys, bool favorite)
{
    Group group;
    group.id = id;
    group.name = name;
    group.color = u"#89b4fa"_qs;
    group.cwd = q(project());
    group.sessionIds = keys;
    group.favorite = favorite;
    store->add(group);
}

void ControlRig::addSession(const QString& key, const QString& title, std::optional<QString> cwd)
{
    Session session;
    session.id = key;
    session.sessionId = key;
    session.cwd = cwd.value_or(q(project()));
    registry->add(session);
    if (!title.isEmpty())
        registry->rename(key, title);
}

const Session* ControlRig::find(const QString& key) const
{
    for (const Session& session : registry->sessions())
        if (session.id == key)
            return &session;
    return nullptr;
}

// The terminal is looked up afresh on each poll because it may not exist yet. A failed ASSERT
// leaves only this helper, so the calling test carries on.
void ControlRig::start(const QString& key)
{
    const Session* session = find(key);
    ASSERT_TRUE(session) << key.toStdString();
    attach->startAgentSession(*session);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QuenmarTerminalView* view = attach->terminal(key);
            return view && view->bufferText().contains(u"bereit>"_qs);
        },
        20000))
        << key.toStdString() << (attach->terminal(key) ? attach->terminal(key)->bufferText().toStdString() : "-")
        << attach->snapshots().value(key).join(u'\n').toStdString();
}

Ran ControlRig::runInTile(const QString& key, const QString& commandLine)
{
    const int run = ++m_runs;
    const QString base = q(home.root() / "run") + QString::number(run);
    QuenmarTerminalView* view = attach->terminal(key);
    EXPECT_TRUE(view) << key.toStdString();
    if (!view)
        return {};
    // The carriage return acts as Enter. The exit code goes to .tmp and is then renamed, so .rc
    // appears only when complete and after both outputs are written; run 1 waits for run1.rc. In a
    // line such as "a; b" the redirections cover only b.
    view->sendText(QStringLiteral("%1 >%2.out 2>%2.err; echo $? >%2.tmp; mv %2.tmp %2.rc\r").arg(commandLine, base));
    const bool done = QTest::qWaitFor([&] { return QFile::exists(base + u".rc"_qs); }, 30000);
    EXPECT_TRUE(done) << commandLine.toStdString() << "\n" << view->bufferText().toStdString();
    const auto read = [&](const QString& suffix) {
        QFile file(base + suffix);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    return {read(u".rc"_qs).trimmed().toInt(), read(u".out"_qs), read(u".err"_qs)};
}

Ran ControlRig::runOutside(const QStringList& words, const std::optional<QString>& cwd)
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Without this, a test run started from within a tile would pass on that tile's key and no
    // longer count as outside.
    variables.remove("QUENMAR_SESSION_KEY");
    variables.insert("QUENMAR_SOCKET", *AttachManager::socketPath());
    process.setProcessEnvironment(variables);
    if (cwd)
        process.setWorkingDirectory(*cwd);
    process.start(q(binaryFolder() / "quenmar"), words);
    EXPECT_TRUE(process.waitForStarted(5000));
    // Polling keeps this thread's event loop turning while the child waits for its answer from
    // this same process; a blocking waitForFinished would stall it.
    const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000);
    EXPECT_TRUE(ended);
    if (!ended) {
        process.kill();
        process.waitForFinished(2000);
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

ControlResponse ControlRig::ask(const QStringList& words, const std::optional<QString>& caller, const QString& cwd)
{
    ControlRequest request;
    for (const QString& word : words)
        request.argv.push_back(word.toStdString());
    request.cwd = (cwd.isEmpty() ? q(project()) : cwd).toStdString();
    if (caller)
        request.caller = caller->toStdString();
    // Whole-buffer captures are answered a little later, from a pool thread,
    // and a change of the session list once it is written.
    struct Answer {
        std::mutex mutex;
        std::optional<ControlResponse> response;
        int count = 0;
    };
    // Shared with the callback, so a reply arriving after the timeout still writes to live memory.
    const auto answer = std::make_shared<Answer>();
    dispatcher->answerControl(request, [answer](const ControlResponse& response) {
        const std::lock_guard lock(answer->mutex);
        ++answer->count;
        answer->response = response;
    });
    const auto given = [&answer] {
        const std::lock_guard lock(answer->mutex);
        return answer->response;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return given().has_value(); }, 20000)) << "no reply";
    const std::lock_guard lock(answer->mutex);
    // A count of zero passes here because the missing reply has already been reported above; the
    // caller then gets a default response.
    EXPECT_LE(answer->count, 1) << "a second reply";
    return answer->response.value_or(ControlResponse{});
}

QStringList ControlRig::recordedArguments(const QString& key) const
{
    QFile file(q(home.root() / "record" / (key.toStdString() + ".args")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Every argument ends in NUL, so the split leaves one empty piece at the end: "a", NUL, "b",
    // NUL gives a, b and an empty string. Only that last piece is dropped, which keeps a genuinely
    // empty final argument.
    QStringList parts = QString::fromUtf8(file.readAll()).split(QChar(u'\0'));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

}  // namespace quenmar::test
