#pragma once

#include "model/AgentKind.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace quenmar {

// The agent choice before a start: Claude or Pi, the preferred one first
// and selected, narrowed by a typed filter over the agents' names. Main
// thread only.
class AgentPickModel : public QObject {
    Q_OBJECT
public:
    struct Option {
        AgentKind kind = AgentKind::claude;
        QString detail;
        bool operator==(const Option&) const = default;
    };

    AgentPickModel(QString folder, QList<Option> options, QObject* parent = nullptr);

    // "Claude" or "Pi".
    static QString label(AgentKind kind);
    // The preferred agent first, each part keeping its order.
    static QList<Option> orderAgentOptions(const QList<Option>& options, AgentKind preferred);

    const QString& folder() const { return m_folder; }
    const QList<Option>& options() const { return m_options; }
    const QString& query() const { return m_query; }
    const QList<Option>& list() const { return m_list; }
    int selected() const { return m_selected; }

    std::function<void(AgentKind)> onPick;
    // The system beep by default; tests count.
    std::function<void()> beep;

    // The detail of the agent's row, once it is known; the selection stays.
    void setDetail(AgentKind kind, const QString& detail);
    // A different text filters again and selects the first row.
    void setQuery(const QString& query);
    void move(int step);
    // Selects the row and confirms it.
    void pick(int index);
    // The selected row goes to `onPick`; with none, a beep.
    void confirm();

signals:
    void changed();

private:
    void refilter();

    QString m_folder;
    QList<Option> m_options;
    QString m_query;
    QList<Option> m_list;
    int m_selected = 0;
};

}  // namespace quenmar
