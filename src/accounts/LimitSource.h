#pragma once

#include "accounts/UsageSample.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

// The usage windows whose curves the statistics chart.
enum class LimitKind { session, weekly, fable };

// One account whose limit curves the statistics chart, with its latest figures.
struct LimitSource {
    QString id;
    QString title;
    QString detail;
    QList<LimitKind> kinds;
    std::optional<UsageSample> current;

    bool operator==(const LimitSource&) const = default;
};

}  // namespace quenmar
