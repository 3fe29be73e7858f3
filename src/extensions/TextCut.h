#pragma once

#include "extensions/JSONValue.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace quenmar {

// The first `count` user-perceived characters of `text`; texts from
// extensions are cut to fixed lengths with this, silently.
QString cutCharacters(const QString& text, std::size_t count);
// The member `key` of an object cut to `count` characters when it is a
// string; nothing for every other value.
std::optional<QString> cutMember(const JSONValue& value, const QString& key, std::size_t count);

}  // namespace quenmar
