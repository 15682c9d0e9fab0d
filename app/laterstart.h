#pragma once

#include <QStringList>

class QObject;
class QWindow;

// The window that stands for the scene: the root window when it is shown, else another shown
// window of the scene (the sign-in window before sign-in), else the root window, to be shown
// again from the tray. Null for a root that is not a window and no window shown.
QWindow *sceneWindow(QObject *root);

// Brings the scene forward for the user: the scene's own "show" entry of the tray menu runs
// first, then its window is shown (restored when minimised), raised and activated.
void bringSceneForward(QObject *root);

// What a later start of the program for the same data folder asks of this running one: its
// first argument "switchUser" switches the user as the tray menu does; every later start
// brings the scene forward.
void answerLaterStart(QObject *root, const QStringList &arguments);
