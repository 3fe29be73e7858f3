/*
 * Keeps either a verbatim text or a key with its values, and puts the translation together only in
 * shown().
 */
#include "platform/DeferredText.h"

#include "platform/Localized.h"

namespace quenmar {

DeferredText::DeferredText(QString verbatim) : m_text(std::move(verbatim)) {}

DeferredText DeferredText::translated(const char* germanText, QStringList values)
{
    DeferredText text;
    text.m_key = germanText;
    text.m_values = std::move(values);
    return text;
}

DeferredText DeferredText::followedBy(const QString& tail) const
{
    DeferredText longer = *this;
    longer.m_text += tail;
    return longer;
}

QString DeferredText::shown() const
{
    if (m_key.isEmpty())
        return m_text;
    QString text = localized(m_key.constData());
    // Each arg() fills the lowest-numbered placeholder left. The tail is added afterwards, so a
    // "%1" in it stays literal.
    for (const QString& value : m_values)
        text = text.arg(value);
    return text + m_text;
}

}  // namespace quenmar
