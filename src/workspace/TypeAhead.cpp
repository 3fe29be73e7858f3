#include "workspace/TypeAhead.h"

#include <QCoreApplication>
#include <QWidget>

namespace quenmar {

bool TypeAhead::hold(const QString& key, const QKeyEvent& event)
{
    if (m_count >= limit)
        return false;
    m_held[key].emplace_back(event.clone());
    ++m_count;
    return true;
}

QStringList TypeAhead::keys() const
{
    QStringList keys;
    for (const auto& [key, events] : m_held)
        keys.append(key);
    return keys;
}

void TypeAhead::deliver(const QString& key, QWidget& terminal)
{
    const auto found = m_held.find(key);
    if (found == m_held.end())
        return;
    // Taken out first: a key may make the terminal's owner change what is held.
    const std::vector<std::unique_ptr<QKeyEvent>> events = std::move(found->second);
    m_held.erase(found);
    m_count -= qsizetype(events.size());
    // Through the application like a key typed now, so the key filter
    // treats it as it treats every key the terminal gets.
    for (const std::unique_ptr<QKeyEvent>& event : events)
        QCoreApplication::sendEvent(&terminal, event.get());
}

void TypeAhead::drop(const QString& key)
{
    const auto found = m_held.find(key);
    if (found == m_held.end())
        return;
    m_count -= qsizetype(found->second.size());
    m_held.erase(found);
}

}  // namespace quenmar
