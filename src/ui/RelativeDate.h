#pragma once

#include <QDateTime>
#include <QString>

namespace quenmar {

// How long ago `then` was, seen from `now`, in the largest whole unit with
// the short unit names of the interface language ("vor 3 Std.", "vor 2 Wo.").
// A time after `now` counts as now.
QString shortRelativeDate(const QDateTime& then, const QDateTime& now);

// The same with named moments and whole unit names ("gestern", "vor 3
// Tagen", "letzte Woche").
QString relativeDate(const QDateTime& then, const QDateTime& now);

}  // namespace quenmar
