#pragma once

#include <QHash>
#include <QString>
#include <QVector>
#include <QtGlobal>

// How often a refused bridge command is said in the log: the first refusal of an origin
// is said at once and opens a window of one minute; refusals of that origin within the
// window are only counted, and the count is said once the window has ended. A page that
// calls the bridge in a loop so costs two lines a minute, not one line a call.
class RefusalRate
{
public:
    static constexpr qint64 kWindowMs = 60000;

    struct Count
    {
        QString origin;
        int refusals;
    };

    struct Verdict
    {
        bool say;
        // Refusals of the origin's ended window not said yet, to be said with this one.
        int earlier;
    };

    // A refusal of origin at nowMs.
    Verdict refuse(const QString &origin, qint64 nowMs);
    // The origins whose window has ended by nowMs with refusals counted but not yet said,
    // oldest window first; they are forgotten, as are ended windows with nothing counted.
    QVector<Count> due(qint64 nowMs);
    // When the next window ends; -1 when none is open.
    qint64 nextDueMs() const;

private:
    struct Window
    {
        qint64 startMs;
        int counted;
    };
    QHash<QString, Window> m_windows;
};
