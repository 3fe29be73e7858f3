#pragma once

#include "app/PaletteCommand.h"
#include "model/Group.h"
#include "model/Session.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace quenmar {

// What the palette lists and what its rows do, filled anew at every opening.
struct PaletteSource {
    struct SessionEntry {
        Session session;
        Group group;
        QStringList lines;
    };

    QList<SessionEntry> sessions;
    QList<Group> groups;
    QList<PaletteCommand> commands;
    std::function<void(const QString& key)> onFocusSession;
    std::function<void(const QString& groupId)> onFitGroup;
    // The whole buffer of every listed session that has a terminal.
    std::function<QList<SessionEntry>()> buffers;
    std::function<void(const QString& key, const QString& text, int count)> onFindInSession;
    std::function<QStringList()> hosts;
    std::function<void(const QString& host, const QString& tmuxSession)> onConnect;
    std::function<void(const QString& host, std::function<void(const QStringList&)> done)> remoteSessions;
};

// The palette over a main window, as the application drives it. This base
// keeps only its state and shows nothing; the palette's view overrides it.
class PaletteWindow {
public:
    virtual ~PaletteWindow() = default;

    virtual bool isVisible() const { return m_visible; }
    // Opens over `host` with `text` in the search field.
    virtual void present(QWidget* host, const QString& text);
    // Closes; with `restore` the highlighted tile gets the keyboard back.
    virtual void dismiss(bool restore);
    // Switches the open palette to its command list.
    virtual void showCommands();
    // The panel that holds the keyboard while open, when there is one.
    virtual QWidget* panel() const { return nullptr; }

    const QString& text() const { return m_text; }
    QWidget* host() const { return m_host; }

    PaletteSource source;
    std::function<void()> onClose;

private:
    bool m_visible = false;
    QString m_text;
    QPointer<QWidget> m_host;
};

}  // namespace quenmar
