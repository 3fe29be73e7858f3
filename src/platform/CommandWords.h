#pragma once

#include "core/Error.h"
#include "platform/ProcessRunner.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// A command line the user typed (an editor's launcher with its options),
// taken apart into the words a shell would pass on: quotes and backslashes
// group and escape, nothing is expanded, substituted or redirected.
class CommandWords {
public:
    // The words; none for a line of blanks; an error for an open quote.
    static Result<QStringList> split(const QString& line);

    // Where `program` runs from: a word with a slash names the file itself
    // (relative to `folder`), any other is looked up on the PATH of
    // `environment`. Nothing when it is no executable file.
    static std::optional<QString> locate(const QString& program, const ProcessEnvironment& environment,
                                         const QString& folder = {});
};

}  // namespace quenmar
