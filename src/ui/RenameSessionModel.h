#pragma once

#include "model/Session.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

// What the rename sheet edits: the name of one session, as a copy taken
// when the sheet opened. Main thread only.
class RenameSessionModel : public QObject {
    Q_OBJECT
public:
    // `name` starts as the custom name, else the default title.
    explicit RenameSessionModel(Session session, QObject* parent = nullptr);

    const Session& session() const { return m_session; }
    const QString& name() const { return m_name; }
    void setName(const QString& name);

    std::function<void(const QString&)> onSave;

    // Hands `name` exactly as typed to `onSave`.
    void save();

    // What saving `text` asks of the session registry's rename (which trims
    // and clears on blank): nothing when the session had no custom name and
    // the text is its default title, so an untouched sheet leaves the title
    // following the agent.
    static std::optional<QString> renameFor(const Session& session, const QString& text);

signals:
    void changed();

private:
    Session m_session;
    QString m_name;
};

}  // namespace quenmar
