#pragma once

#include <QString>
#include <QStringList>

namespace quenmar {

// The change log carried inside the program (Markdown, UTF-8): a section
// per version under "## <version>", its notes the lines beginning "- ".
class ChangeLog {
public:
    static constexpr const char* resourcePath = ":/CHANGELOG.md";

    // The carried text; empty when it is missing or not UTF-8.
    static QString text();
    // The notes of `version`'s section, in order. A heading opens the
    // section only when it is the version exactly or the version followed
    // by a space, so "## 1.2.0" is not the section of 1.2.
    static QStringList notes(const QString& version, const QString& text);
};

}  // namespace quenmar
