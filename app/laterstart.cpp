#include "app/laterstart.h"

#include "ui/traynotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

namespace {

// The signature must be in Qt's normalized form, as "lumora()". Checking first avoids
// invokeMethod's warning about a missing method.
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

// Says that the window was shown but stays behind: as a desktop notification, or in the
// tray's balloon where no notification service answers.
void tellShownBehind(QObject *scene)
{
    const QString text = QCoreApplication::translate(
        "LaterStart", "Lumora 已在运行，窗口已打开，但桌面没有让它到最前面");
    QPointer<QObject> root(scene);
    auto balloon = [root, text]() {
        auto *tray =
            root ? root->findChild<QSystemTrayIcon *>(QStringLiteral("TrayIcon")) : nullptr;
        if (tray)
            tray->showMessage(QStringLiteral("Lumora"), text, QSystemTrayIcon::Information, 8000);
    };
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                       service, QStringLiteral("Notify"));
    call << QStringLiteral("Lumora") << uint(0) << TrayNotifier::appIcon()
         << QStringLiteral("Lumora") << text.toHtmlEscaped() << QStringList()
         << QVariantMap{{QStringLiteral("category"), QStringLiteral("im")}} << int(-1);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        balloon();
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), scene);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [balloon](QDBusPendingCallWatcher *w) {
                         w->deleteLater();
                         if (w->isError())
                             balloon();
                     });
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
    // A Wayland compositor may refuse to give the window the keyboard to a program that
    // asks by itself: the window is shown all the same, and the tray says why it stays
    // behind.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QPointer<QWindow> shown(window);
    QPointer<QObject> scene(root);
    QTimer::singleShot(1500, window, [shown, scene]() {
        if (!shown || !scene || shown->isActive() || !shown->isVisible())
            return;
        qDebug() << "窗口已显示，桌面没有让它到前面";
        tellShownBehind(scene);
    });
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
