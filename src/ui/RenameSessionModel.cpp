/*
 * Keeps the name being edited apart from the session copy it started from.
 */
#include "ui/RenameSessionModel.h"

namespace quenmar {

RenameSessionModel::RenameSessionModel(Session session, QObject* parent)
    : QObject(parent), m_session(std::move(session)), m_name(m_session.customName.value_or(m_session.defaultTitle()))
{
}

void RenameSessionModel::setName(const QString& name)
{
    // An equal name emits nothing, so a field that echoes its text back cannot start a loop.
    if (name == m_name)
        return;
    m_name = name;
    emit changed();
}

void RenameSessionModel::save()
{
    if (onSave)
        onSave(m_name);
}

std::optional<QString> RenameSessionModel::renameFor(const Session& session, const QString& text)
{
    // A session with a custom name gets its text back even when that equals the default title.
    if (!session.customName && text == session.defaultTitle())
        return std::nullopt;
    return text;
}

}  // namespace quenmar
