#pragma once

#include <QByteArray>

// Claims the system-tray selection of screen 0 on the test's X display, so that
// programs on that display find a system tray. Docking requests are counted, never answered.
class FakeTrayManager
{
public:
    explicit FakeTrayManager(const QByteArray &display);
    ~FakeTrayManager();

    bool isActive() const { return m_active; }
    // The docking requests of tray icons received so far (reads the pending ones first).
    int dockRequests();

private:
    void *m_display = nullptr;
    unsigned long m_window = 0;
    bool m_active = false;
    unsigned long m_opcode = 0;
    int m_dockRequests = 0;
};
