#pragma once

#include <QObject>
#include <QString>

// Lets the scene change the tray icon and its tool tip. The icon is found by its
// object name "TrayIcon" below the scene's root object.
class TrayIconUpdate : public QObject
{
    Q_OBJECT
public:
    explicit TrayIconUpdate(QObject *parent = nullptr);

    Q_INVOKABLE void updateTrayIcon(QString strIcon);
    Q_INVOKABLE void updateTrayIconTips(QString strTips);
};
