/*
 * Passes a new icon or tool tip to the scene's tray icon, looked up afresh on each call; while the
 * scene root or the icon is missing, a call quietly does nothing.
 */
#include "shell/trayiconupdate.h"

#include "shell/sceneroot.h"

#include <QIcon>
#include <QSystemTrayIcon>

namespace {

QSystemTrayIcon *findTrayIcon()
{
    QObject *root = SceneRoot::object();
    if (!root)
        return nullptr;
    return root->findChild<QSystemTrayIcon *>(QStringLiteral("TrayIcon"));
}

} // namespace

TrayIconUpdate::TrayIconUpdate(QObject *parent) : QObject(parent) {}

void TrayIconUpdate::updateTrayIcon(QString strIcon)
{
    if (QSystemTrayIcon *tray = findTrayIcon())
        tray->setIcon(QIcon(strIcon));
}

void TrayIconUpdate::updateTrayIconTips(QString strTips)
{
    if (QSystemTrayIcon *tray = findTrayIcon())
        tray->setToolTip(strTips);
}
