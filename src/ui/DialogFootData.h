#pragma once

#include <QString>

#include <functional>

namespace quenmar {

// A dialog's footer: a key hint and a primary button with its action. Two
// footers are the same when hint and button agree; the action is not
// compared.
struct DialogFootData {
    QString hint;
    QString button;
    std::function<void()> action;

    bool operator==(const DialogFootData& other) const { return hint == other.hint && button == other.button; }
};

}  // namespace quenmar
