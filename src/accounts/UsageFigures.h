#pragma once

#include "accounts/Epochs.h"

#include <QString>
#include <QTimeZone>

namespace quenmar {

// Texts derived from usage figures, shared by the status bar, the account
// menu and the summaries.
class UsageFigures {
public:
    // A reset time as a short 24-hour time in the interface's locale, with the
    // short weekday in front when it does not fall on the same day as `now`
    // in `zone`.
    static QString resetTimeText(TimePoint date, TimePoint now,
                                 const QTimeZone& zone = QTimeZone::systemTimeZone());
};

}  // namespace quenmar
