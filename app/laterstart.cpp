#include "app/laterstart.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>

namespace {

bool hasSlot(QObject *object, const char *signature)
{
    return object->metaObject()->indexOfMethod(signature) >= 0;
}

// A shown top-level window of its own, or one that belongs to the hidden root window (a
// window declared inside the root, as the sign-in window, is made transient for it).
bool standsForTheScene(const QWindow *window, const QWindow *rootWindow)
{
    const Qt::WindowType type = window->type();
    const QWindow *parent = window->transientParent();
    return window->isVisible() && (type == Qt::Window || type == Qt::Dialog) &&
           (!parent || parent == rootWindow);
}

} // namespace

QWindow *sceneWindow(QObject *root)
{
    auto *rootWindow = qobject_cast<QWindow *>(root);
    if (rootWindow && rootWindow->isVisible())
        return rootWindow;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window != rootWindow && standsForTheScene(window, rootWindow))
            return window;
    }
    return rootWindow;
}

void bringSceneForward(QObject *root)
{
    if (!root)
        return;
    // The scene knows which of its windows to bring up (the tray's "Lumora导航" entry).
    if (hasSlot(root, "lumora()"))
        QMetaObject::invokeMethod(root, "lumora");
    QWindow *window = sceneWindow(root);
    if (!window)
        return;
    if (window->visibility() == QWindow::Minimized)
        window->showNormal();
    else if (!window->isVisible())
        window->show();
    window->raise();
    window->requestActivate();
}

void answerLaterStart(QObject *root, const QStringList &arguments)
{
    qDebug().noquote() << "later start handed over:" << arguments;
    if (!root)
        return;
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("switchUser") &&
        hasSlot(root, "switchUser()"))
        QMetaObject::invokeMethod(root, "switchUser");
    bringSceneForward(root);
}
