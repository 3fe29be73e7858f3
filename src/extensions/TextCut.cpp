/*
 * Shortens texts by user-perceived characters, so that a combined emoji or accented letter is not
 * split.
 */
#include "extensions/TextCut.h"

#include "core/UnicodeText.h"

namespace quenmar {

QString cutCharacters(const QString& text, std::size_t count)
{
    // No text has more characters than UTF-16 units.
    if (static_cast<std::size_t>(text.size()) <= count)
        return text;
    // The prefix length is a byte offset into UTF-8, so the cut is made there and the result
    // converted back.
    const QByteArray bytes = text.toUtf8();
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return QString::fromUtf8(view.substr(0, graphemePrefixLength(view, count)));
}

std::optional<QString> cutMember(const JSONValue& value, const QString& key, std::size_t count)
{
    const JSONValue* member = value.find(key);
    if (!member || !member->string())
        return std::nullopt;
    return cutCharacters(*member->string(), count);
}

}  // namespace quenmar
