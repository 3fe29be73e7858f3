#pragma once

#include <QString>

namespace quenmar {

// One stored login as the status bar's account menu lists it.
struct AccountMenuEntry {
    QString id;
    QString title;   // the account's display name
    bool active = false;
    QString detail;  // the one-line usage summary; empty when there is none

    bool operator==(const AccountMenuEntry&) const = default;
};

}  // namespace quenmar
