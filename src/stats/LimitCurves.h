#pragma once

#include "accounts/LimitSource.h"
#include "accounts/UsageSample.h"
#include "stats/StatsRange.h"
#include "stats/StatsSnapshot.h"

#include <QList>

namespace quenmar {

// One account's curves over from…now: each window's measurements reduced to
// buckets of the range's width, split into runs where they have a gap, plus
// the dashed connectors that lead in from before the window, bridge the gaps
// and hold the last value up to now.
AccountLimits limitCurves(const LimitSource& source, const QList<UsageSample>& samples, StatsRange range,
                          double from, double now);

}  // namespace quenmar
