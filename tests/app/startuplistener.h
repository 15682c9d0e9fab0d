#pragma once

#include <QByteArray>
#include <QList>

// Listens on the root window of the test's X display for startup-notification messages, as
// a launcher does, and puts each one together from its 20-byte pieces.
class StartupListener
{
public:
    explicit StartupListener(const QByteArray &display);
    ~StartupListener();

    bool isActive() const { return m_display != nullptr; }
    // The whole messages received so far (reads the pending events first).
    QList<QByteArray> messages();

private:
    void *m_display = nullptr;
    unsigned long m_begin = 0;
    unsigned long m_more = 0;
    QList<QByteArray> m_messages;
    QByteArray m_partial;
};
