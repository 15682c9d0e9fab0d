#pragma once

#include <functional>

class QObject;
class TrayIcon;

// Builds the tray menu and the tray icon for the scene's root object: five actions
// connected to the root's slots, the icon (object name "TrayIcon") with its click
// signal connected to the root's trayIconTriggered(), shown with its start balloon.
TrayIcon *buildTray(QObject *root);

// Without a system tray at the time, closing the last window quits the program (for as long
// as context lives).
void quitOnLastWindowWithoutATray(QObject *context);

// Runs the action once the scene's first frame is on screen: the root window's when it is
// shown, else that of another shown window of the scene (the sign-in window beside a hidden
// main window); at once when none of them is shown. Nothing runs once context is gone.
void whenSceneOnScreen(QObject *root, QObject *context, const std::function<void()> &action);
