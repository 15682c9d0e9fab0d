/*
 * Turns the platform's activation reasons into one signal, letting only Trigger through.
 */
#include "shell/trayicon.h"

TrayIcon::TrayIcon(QObject *parent) : QSystemTrayIcon(parent) {}

void TrayIcon::trayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    emit triggered();
    emit triggered();
}
