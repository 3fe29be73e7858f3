/*
 * Turns raw usage samples into the points and connectors of one account's chart. limitCurves()
 * picks the account's samples, cuts and sorts the window, then for each kind thins it into buckets
 * and splits the result into segments. The connectors are derived last, from those finished points
 * and from the uncut samples, because the lead-in needs a value from before the window. The
 * pointers used on the way refer to the caller's data and don't outlive the call.
 */
#include "stats/LimitCurves.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

namespace quenmar {

namespace {

std::optional<qint64> valueOf(const UsageSample& sample, LimitKind kind)
{
    switch (kind) {
    case LimitKind::session: return sample.session;
    case LimitKind::weekly: return sample.weekly;
    case LimitKind::fable: return sample.fable;
    }
    return std::nullopt;
}

bool hasAnyValue(const UsageSample& sample)
{
    return sample.session || sample.weekly || sample.fable;
}

// The account's samples by reference: a year of history is a few hundred
// thousand samples, and copying them cost more than drawing the curves.
using SampleRefs = std::vector<const UsageSample*>;

// Collects pointers into samples and source.current, so both must stay unchanged while the result
// is in use.
SampleRefs ownSamples(const LimitSource& source, const QList<UsageSample>& samples)
{
    SampleRefs own;
    double latest = 0;
    for (const UsageSample& sample : samples) {
        if (sample.account == source.id) {
            own.push_back(&sample);
            latest = std::max(latest, sample.t);
        }
    }
    // The current reading joins only if it holds a value and is newer than each stored sample of
    // the account; otherwise a reading already stored would count twice.
    if (source.current && hasAnyValue(*source.current) && source.current->t > latest)
        own.push_back(&*source.current);
    return own;
}

struct Entry {
    double t;
    qint64 value;
};

// A bucket keeps its highest value, and of equal highest values the latest.
QList<Entry> bucketed(const SampleRefs& window, LimitKind kind, double width)
{
    QList<Entry> entries;
    qint64 lastIndex = 0;
    for (const UsageSample* each : window) {
        const UsageSample& sample = *each;
        const auto value = valueOf(sample, kind);
        if (!value)
            continue;
        // Buckets lie on multiples of the width, not on the window's start. With width 100, times
        // 250 and 299 share bucket 2 and 300 opens bucket 3; equal values at 250 and 299 leave one
        // entry at 299. Only the last index is compared, so the window must be sorted by time.
        const auto index = static_cast<qint64>(sample.t / width);
        if (entries.isEmpty() || index != lastIndex) {
            entries.append({sample.t, *value});
            lastIndex = index;
        } else if (*value >= entries.last().value) {
            entries.last() = {sample.t, *value};
        }
    }
    return entries;
}

QList<LimitPoint> pointsOf(const QList<Entry>& entries, LimitKind kind, double gap)
{
    QList<LimitPoint> points;
    int segment = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The gap is measured between the kept entries, not the raw samples, and must be exceeded.
        // With a gap of 100, times 0, 90 and 200 get segments 0, 0 and 1.
        if (i > 0 && entries[i].t - entries[i - 1].t > gap)
            ++segment;
        points.append({entries[i].t, entries[i].value, kind, segment, false});
    }
    return points;
}

// Finds the latest value of this kind before the window. It looks at each sample because own is
// not sorted.
std::optional<Entry> leadIn(const SampleRefs& own, LimitKind kind, double from)
{
    std::optional<Entry> found;
    for (const UsageSample* each : own) {
        const UsageSample& sample = *each;
        const auto value = valueOf(sample, kind);
        if (value && sample.t < from && (!found || sample.t > found->t))
            found = Entry{sample.t, *value};
    }
    return found;
}

qint64 roundHalfAway(double value)
{
    return static_cast<qint64>(std::round(value));
}

QList<std::pair<Entry, Entry>> connectors(const SampleRefs& own, const QList<LimitPoint>& points,
                                          LimitKind kind, double from, double now)
{
    QList<std::pair<Entry, Entry>> pairs;
    if (const auto before = leadIn(own, kind, from)) {
        if (points.isEmpty()) {
            // Nothing was measured in the window, so the earlier value is held flat across all of
            // it.
            pairs.append({{from, before->value}, {now, before->value}});
        } else {
            const LimitPoint& first = points.first();
            // Interpolates the value at the window's left edge. With 20 measured 100 before the
            // edge and 50 measured 50 after it, the fraction is 100/150 and the connector starts
            // at 40. The lower bound of 1.0 keeps the divisor from getting close to zero.
            const double fraction = (from - before->t) / std::max(first.date - before->t, 1.0);
            const qint64 atFrom
                = roundHalfAway(static_cast<double>(before->value) + static_cast<double>(first.value - before->value) * fraction);
            // A first point exactly on the edge needs no lead-in, which would have no length.
            if (first.date > from)
                pairs.append({{from, atFrom}, {first.date, first.value}});
        }
    }
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (points[i].segment != points[i - 1].segment)
            pairs.append({{points[i - 1].date, points[i - 1].value}, {points[i].date, points[i].value}});
    }
    // Holds the last value up to now, unless the last point already lies there or later.
    if (!points.isEmpty() && now > points.last().date)
        pairs.append({{points.last().date, points.last().value}, {now, points.last().value}});
    return pairs;
}

}  // namespace

AccountLimits limitCurves(const LimitSource& source, const QList<UsageSample>& samples, StatsRange range,
                          double from, double now)
{
    AccountLimits account{source.id, source.title, source.detail, {}, {}};
    const SampleRefs own = ownSamples(source, samples);
    SampleRefs window;
    std::ranges::copy_if(own, std::back_inserter(window), [from](const UsageSample* sample) { return sample->t >= from; });
    // Stable, so samples with equal times keep their order and the later one wins a tie in
    // bucketed().
    std::ranges::stable_sort(window, {}, &UsageSample::t);

    // Kept in the order of source.kinds, as the loop below finds each kind's points by the same
    // index.
    QList<QList<LimitPoint>> perKind;
    for (const LimitKind kind : source.kinds) {
        perKind.append(pointsOf(bucketed(window, kind, limitBucketWidth(range)), kind, limitSegmentGap(range)));
        account.points.append(perKind.last());
    }
    // Counts on across the kinds, so each connector's two points share a number that no other
    // connector has.
    int pairNumber = 0;
    for (qsizetype k = 0; k < source.kinds.size(); ++k) {
        const LimitKind kind = source.kinds[k];
        for (const auto& [a, b] : connectors(own, perKind[k], kind, from, now)) {
            account.bridges.append({a.t, a.value, kind, pairNumber, true});
            account.bridges.append({b.t, b.value, kind, pairNumber, true});
            ++pairNumber;
        }
    }
    return account;
}

}  // namespace quenmar
