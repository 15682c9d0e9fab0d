#include "app/traysetup.h"

#include "shell/translator.h"
#include "shell/trayicon.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QQuickWindow>
#include <QWindow>

#include <memory>

namespace {

struct TrayEntry
{
    const char *icon;
    const char *text;
    const char *slot;
};

} // namespace

namespace {

// Set on a window once its first frame was seen here.
const char kFrameShown[] = "lumoraFrameShown";

// The window whose first frame the user waits for: the root window when it is shown, else
// another shown window of the scene (the sign-in window while the main window is hidden).
QQuickWindow *shownSceneWindow(QObject *root)
{
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (window && window->isVisible())
        return window;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *candidate : windows) {
        auto *quick = qobject_cast<QQuickWindow *>(candidate);
        if (quick && quick != root && quick->isVisible() && !quick->transientParent())
            return quick;
    }
    return nullptr;
}

} // namespace

void whenSceneOnScreen(QObject *root, QObject *context, const std::function<void()> &action)
{
    // A scene that starts hidden in the tray draws no frame until it is shown.
    QQuickWindow *window = shownSceneWindow(root);
    if (!window || window->property(kFrameShown).toBool()) {
        action();
        return;
    }
    // Frames may be swapped again before the queued call runs: act once only.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(
        window, &QQuickWindow::frameSwapped, context,
        [once, action, window]() {
            if (!*once)
                return;
            QObject::disconnect(*once);
            *once = QMetaObject::Connection();
            // A window that does not change draws no further frame: later callers act at once.
            window->setProperty(kFrameShown, true);
            action();
        },
        Qt::QueuedConnection);
}

TrayIcon *buildTray(QObject *root)
{
    static const TrayEntry entries[] = {
        {":/resource/images/main/common/mainpanel.png", QT_TRANSLATE_NOOP("QObject", "lumora"),
         SLOT(lumora())},
        {":/resource/images/main/common/switch.png", QT_TRANSLATE_NOOP("QObject", "switch"),
         SLOT(switchUser())},
        {":/resource/images/main/common/about.png", QT_TRANSLATE_NOOP("QObject", "about"),
         SLOT(about())},
        {":/resource/images/main/common/relogin.png", QT_TRANSLATE_NOOP("QObject", "relogin"),
         SLOT(relogin())},
        {":/resource/images/main/common/quit.png", QT_TRANSLATE_NOOP("QObject", "quit"),
         SLOT(main_quit())},
    };
    // The menu has no parent and lives until the process ends.
    auto *menu = new QMenu;
    QList<QAction *> actions;
    for (const TrayEntry &entry : entries) {
        auto *action =
            new QAction(QIcon(QString::fromLatin1(entry.icon)), QObject::tr(entry.text), root);
        QObject::connect(action, SIGNAL(triggered()), root, entry.slot);
        menu->addAction(action);
        actions.append(action);
    }
    // The texts follow the language at once: the translator has its new catalogue when it
    // says the language changed.
    QObject::connect(Translator::instance(), &Translator::languageChanged, menu, [actions]() {
        for (int i = 0; i < actions.size(); ++i)
            actions.at(i)->setText(QObject::tr(entries[i].text));
    });

    auto *tray = new TrayIcon(root);
    tray->setObjectName(QStringLiteral("TrayIcon"));
    QObject::connect(tray, &QSystemTrayIcon::activated, tray, &TrayIcon::trayIconActivated);
    QObject::connect(tray, SIGNAL(triggered()), root, SLOT(trayIconTriggered()));
    tray->setContextMenu(menu);
    tray->setIcon(QIcon(QStringLiteral(":/resource/images/main/common/logo.ico")));
    tray->setVisible(true);
    // The balloon's information icon comes from the icon theme, whose first look-up costs
    // more than the scene's first frame; a window scene gets its frame on screen first.
    whenSceneOnScreen(root, tray, [tray]() {
        tray->showMessage(QStringLiteral("KavettaOA"), QStringLiteral("Tervalo"),
                          QSystemTrayIcon::Information, 10000);
    });
    tray->setToolTip(QStringLiteral("Lumora"));
    return tray;
}

void quitOnLastWindowWithoutATray(QObject *context)
{
    // Without a system tray the menu's "quit" cannot be reached; closing the last window
    // must then end the program. Asked when it happens: a client started at log-on may be
    // up before the desktop's tray, and a panel may go away.
    // Closing the last widget (a message box, a file dialog) says so too while the scene's
    // windows are still shown: those keep the program running.
    QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, context, [] {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            return;
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (const QWindow *window : windows) {
            if (window->isVisible() && !window->transientParent() &&
                window->type() != Qt::ToolTip && window->type() != Qt::Popup)
                return;
        }
        QCoreApplication::quit();
    });
}
