#pragma once

// A delegate on a temporary profile whose sessions run real processes: a
// stand-in for claude that records each start and each hang-up, and a
// login shell that does the same. Every test runs in a process of its own,
// so each settles its own profile.
#include "app/AppDelegate.h"
#include "model/SettingsDefaults.h"
#include "sessions/Feedback.h"
#include "ui/ConfirmView.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScroll.h"

#include "EventWait.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace quenmar::test {

// Without a session key it answers the version and agent queries of the
// start-up; as a session it notes its start, a hang-up, and ends when its
// end file appears.
inline constexpr const char* recordingClaude = R"sh(#!/bin/sh
if [ -z "$QUENMAR_SESSION_KEY" ]; then
  case "$1" in --version) echo "2.1.999 (Claude Code)";; agents) echo "[]";; esac
  exit 0
fi
echo "$QUENMAR_SESSION_KEY|$PWD|$*" >> "$FAKE_RECORD/starts"
trap 'echo hup > "$FAKE_RECORD/hup.$QUENMAR_SESSION_KEY"; exit 0' HUP
echo "screen of $QUENMAR_SESSION_KEY"
while :; do [ -e "$FAKE_RECORD/end.$QUENMAR_SESSION_KEY" ] && exit 0; sleep 0.1; done
)sh";

inline constexpr const char* recordingShell = R"sh(#!/bin/sh
trap 'echo hup > "$FAKE_RECORD/hup.$QUENMAR_SESSION_KEY"; exit 0' HUP
echo "shell of $QUENMAR_SESSION_KEY in $PWD"
while :; do [ -e "$FAKE_RECORD/end.$QUENMAR_SESSION_KEY" ] && exit 0; sleep 0.1; done
)sh";

inline QString qs(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Counts the atomic replacements of one file in a folder.
class WriteCounter {
public:
    WriteCounter(const std::filesystem::path& folder, std::string name) : m_name(std::move(name))
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // With the move's other half watched too, two replacements in a row
        // are never merged into one event.
        inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~WriteCounter() { ::close(m_fd); }
    int count()
    {
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && m_name == event->name)
                    ++m_count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    std::string m_name;
    int m_fd = -1;
    int m_count = 0;
};

class SessionKit : public ::testing::Test {
protected:
    SessionKit()
    {
        std::filesystem::create_directories(home.dataFolder());
        std::filesystem::create_directories(project);
        std::filesystem::create_directories(records);
        for (const auto& [name, text] : {std::pair{"claude", recordingClaude}, std::pair{"shell", recordingShell}}) {
            writeFile(home.root() / name, text);
            std::filesystem::permissions(home.root() / name, std::filesystem::perms::owner_all);
        }
        Feedback::setSoundOutput([this](const QString& sound, double) { sounds.append(sound); });
    }
    ~SessionKit() override
    {
        if (m_delegate && m_delegate->attachManager()) {
            for (const QString& key : m_delegate->attachManager()->terminalKeys()) {
                if (const pid_t pid = m_delegate->attachManager()->terminal(key)->processId(); pid > 0)
                    ::kill(-pid, SIGKILL);
            }
        }
        m_delegate.reset();
        Feedback::setSoundOutput(nullptr);
    }

    // The delegate with its window, before the services start.
    AppDelegate& delegate()
    {
        if (!m_delegate) {
            m_delegate = std::make_unique<AppDelegate>(makeServices(), nullptr);
            m_delegate->sessionActions().beep = [this] { ++beeps; };
            m_delegate->sessionActions().showPalette = [this](const QString& query) { palette.append(query); };
            m_delegate->restoreWindows();
        }
        return *m_delegate;
    }
    virtual AppDelegate::Services makeServices() { return {}; }

    // The registry and the attach manager exist from here on.
    AppDelegate& started()
    {
        AppDelegate& app = delegate();
        if (!app.sessionRegistry()) {
            app.startServicesWith(ClaudeCLI(qs(home.root() / "claude"), {{"SHELL", qs(home.root() / "shell")},
                                                                          {"PATH", "/usr/bin:/bin"},
                                                                          {"HOME", qs(home.home())},
                                                                          {"FAKE_RECORD", qs(records)}}));
        }
        return app;
    }
    SessionActions& actions() { return started().sessionActions(); }
    WorkspaceView& workspace() { return *AppDelegate::workspaceOf(*delegate().current()); }
    AttachManager& attach() { return *started().attachManager(); }

    // Runs until the session's process shows its first line.
    bool running(const QString& key)
    {
        return waitWithEvents([&] {
            QuenmarTerminalView* view = started().attachManager()->terminal(key);
            return view && view->bufferText().contains(key);
        });
    }
    bool hungUp(const QString& key) const
    {
        return std::filesystem::exists(records / ("hup." + key.toStdString()));
    }
    void end(const QString& key) const { writeFile(records / ("end." + key.toStdString()), ""); }
    QStringList starts() const
    {
        if (!std::filesystem::exists(records / "starts"))
            return {};
        return QString::fromStdString(readFile(records / "starts")).split(u'\n', Qt::SkipEmptyParts);
    }

    // Until the session list wrote what its last changes left to write (on
    // a pool thread, soon after the change).
    void listWritten() const
    {
        if (const SessionRegistry* registry = m_delegate ? m_delegate->sessionRegistry() : nullptr)
            EXPECT_TRUE(waitWithEvents([&] { return !registry->saving(); }));
    }
    // The items of one of the profile's JSON files, once written.
    QJsonArray items(const char* name) const
    {
        listWritten();
        const std::filesystem::path path = home.dataFolder() / name;
        if (!std::filesystem::exists(path))
            return {};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(readFile(path)));
        return document.isArray() ? document.array() : document.object().value("items").toArray();
    }
    std::optional<QJsonObject> stored(const char* name, const QString& id) const
    {
        for (const QJsonValue& value : items(name)) {
            QJsonObject object = value.toObject();
            if (object.contains("session"))
                object = object.value("session").toObject();
            if (object.value("id").toString() == id)
                return object;
        }
        return std::nullopt;
    }
    void writeGroups(const QList<Group>& groups) const
    {
        QJsonArray array;
        for (const Group& group : groups)
            array.append(group.toJson());
        writeFile(home.dataFolder() / "groups.json", QJsonDocument(array).toJson().toStdString());
    }

    ConfirmView* question()
    {
        OverlayPanel* overlay = delegate().sheets().overlay();
        return overlay && overlay->scroll() ? qobject_cast<ConfirmView*>(overlay->scroll()->content()) : nullptr;
    }

    TempHome home;
    const std::filesystem::path project = home.home() / "work" / "project";
    const std::filesystem::path records = home.root() / "records";
    SettingsDefaults settings{qs(home.configHome() / "session-actions-test.json")};
    SettingsDefaults::Redirect redirect{settings};
    QStringList sounds;
    QStringList palette;
    int beeps = 0;

private:
    std::unique_ptr<AppDelegate> m_delegate;
};

}  // namespace quenmar::test
