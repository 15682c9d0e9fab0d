#pragma once

#include "web/rules/refusalrate.h"

#include <QObject>
#include <QTimer>

class QUrl;

// Says in the log that a bridge command from a page off the OA server was refused, at the
// rate RefusalRate allows: once per origin and minute, with the count of the refusals in
// between said when the minute has ended. One for the process, on the GUI thread.
class RefusalLog : public QObject
{
    Q_OBJECT
public:
    static RefusalLog *instance();

    // A refused command word from a page at pageUrl.
    void refused(const QUrl &pageUrl, const QString &word);

    // The origin a refusal is counted under: scheme, host and port, nothing of the path or
    // query (where session ids travel).
    static QString originOf(const QUrl &pageUrl);

private:
    RefusalLog();
    void sayDue();
    void plan();

    RefusalRate m_rate;
    QTimer m_timer;
};
