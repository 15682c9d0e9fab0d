#pragma once

#include "bench/support/benchstats.h"

#include <QVector>

#include <algorithm>
#include <cstdio>
#include <functional>

// Rounds of a program against its baseline: each round measures both, the one that goes first
// alternating from round to round (so warm caches and a busy machine fall on both sides), and
// the figure is the ratio within each round, reported as its minimum, median and maximum.
namespace BenchRounds {

// At least this many rounds, whatever a caller asks for.
constexpr int kMinRounds = 7;

inline int rounds(int asked)
{
    return std::max(asked, kMinRounds);
}

// Whether the program goes first in this round (0-based): every other round.
inline bool oursFirst(int round)
{
    return round % 2 == 0;
}

// Runs one round: both measurements in this round's order. Each returns its figure, or a
// negative value when it failed.
inline bool runRound(int round, const std::function<double()> &ours,
                     const std::function<double()> &base, double *oursValue, double *baseValue)
{
    if (oursFirst(round)) {
        *oursValue = ours();
        *baseValue = base();
    } else {
        *baseValue = base();
        *oursValue = ours();
    }
    return *oursValue >= 0 && *baseValue > 0;
}

struct Summary
{
    double min = 0;
    double median = 0;
    double max = 0;
};

template <typename Samples> Summary summarize(const Samples &samples)
{
    Summary summary;
    if (samples.isEmpty())
        return summary;
    summary.min = *std::min_element(samples.begin(), samples.end());
    summary.max = *std::max_element(samples.begin(), samples.end());
    summary.median = BenchStats::median(samples);
    return summary;
}

// One line: "<label>: median M (min A, max B, N rounds) <unit>".
template <typename Samples>
void printFigure(const char *label, const Samples &samples, const char *unit)
{
    const Summary s = summarize(samples);
    std::printf("%s: median %.3f (min %.3f, max %.3f, %d rounds) %s\n", label, s.median, s.min,
                s.max, int(samples.size()), unit);
}

// The per-round ratios of ours to the baseline, with the target they are held against.
inline void printRatios(const char *label, const QVector<double> &ours, const QVector<double> &base,
                        const char *target)
{
    QVector<double> ratios;
    for (int i = 0; i < std::min(ours.size(), base.size()); ++i)
        ratios << ours.at(i) / base.at(i);
    const Summary s = summarize(ratios);
    std::printf("%s per-round ratio: median %.2f, min %.2f, max %.2f over %d rounds (%s)\n", label,
                s.median, s.min, s.max, int(ratios.size()), target);
}

} // namespace BenchRounds
