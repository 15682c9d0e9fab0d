/*
 * Thins out repeated refusals with one time window per origin, kept in m_windows. refuse() opens a
 * window or counts in the open one, due() collects and drops ended windows, and nextDueMs() tells
 * when due() next has work. The caller supplies all times, which must come from one clock.
 */
#include "web/rules/refusalrate.h"

#include <algorithm>

RefusalRate::Verdict RefusalRate::refuse(const QString &origin, qint64 nowMs)
{
    auto window = m_windows.find(origin);
    // For a window opened at 0, a refusal at 59999 is counted and one at 60000 opens the next.
    if (window != m_windows.end() && nowMs - window->startMs < kWindowMs) {
        ++window->counted;
        return {false, 0};
    }
    const int earlier = window != m_windows.end() ? window->counted : 0;
    m_windows.insert(origin, Window{nowMs, 0});
    return {true, earlier};
}

QVector<RefusalRate::Count> RefusalRate::due(qint64 nowMs)
{
    QVector<QPair<qint64, Count>> ended;
    for (auto window = m_windows.begin(); window != m_windows.end();) {
        if (nowMs - window->startMs < kWindowMs) {
            ++window;
            continue;
        }
        if (window->counted > 0)
            ended.append({window->startMs, Count{window.key(), window->counted}});
        window = m_windows.erase(window);
    }
    // QHash has no useful order, so the start times are sorted.
    std::sort(ended.begin(), ended.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    QVector<Count> counts;
    for (const auto &entry : qAsConst(ended))
        counts.append(entry.second);
    return counts;
}

qint64 RefusalRate::nextDueMs() const
{
    qint64 next = -1;
    for (const Window &window : m_windows) {
        const qint64 end = window.startMs + kWindowMs;
        if (next < 0 || end < next)
            next = end;
    }
    return next;
}
