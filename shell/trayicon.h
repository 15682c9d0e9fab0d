#pragma once

#include <QSystemTrayIcon>

// The system-tray icon; a single click becomes triggered() for the scene.
class TrayIcon : public QSystemTrayIcon
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);

public slots:
    // For a single click emits triggered() twice in a row; other reasons do nothing.
    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);

signals:
    void triggered();
};
