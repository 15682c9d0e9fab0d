// Runs the scene as the program does, with the stand-in sign-in road, against a local
// stack: scenelauncher OA_URL XMPP_HOST XMPP_PORT [ACCOUNT PASSWORD [XMPP_PASSWORD]].
// A tool for looking at the scene by hand and for its screenshots, not a test.
#include "app/registry.h"
#include "app/traysetup.h"
#include "shell/fileio.h"
#include "shell/resizeqmlwindow.h"
#include "shell/sceneroot.h"
#include "shell/translator.h"
#include "signinstandin.h"

#include <QApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    FileIo fileIo;
    fileIo.initDataFolder();
    QCoreApplication::setApplicationName(QStringLiteral("KVT"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tervalo"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;

    registerQmlTypes();
    QQmlApplicationEngine engine;
    Translator *translator = Translator::instance();
    translator->load(QStringLiteral("zh"));
    QCoreApplication::installTranslator(translator);
    for (const ContextProperty &property : contextProperties())
        engine.rootContext()->setContextProperty(QString::fromLatin1(property.name),
                                                 property.object());
    SignInStandIn signIn;
    signIn.configure(args.at(1), args.at(2), args.at(3), args.value(6, QStringLiteral("demo123")));
    signIn.setAccount(args.value(4), args.value(5));
    engine.rootContext()->setContextProperty(QStringLiteral("signIn"), &signIn);
    engine.load(QUrl::fromLocalFile(QStringLiteral(LUMORA_BIN_DIR "/qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    QObject *root = engine.rootObjects().first();
    SceneRoot::set(root);
    buildTray(root);
    // Two launchers on one display put their windows side by side: SCENE_X=<left edge>.
    const QByteArray left = qgetenv("SCENE_X");
    if (!left.isEmpty()) {
        QList<QQuickWindow *> windows = root->findChildren<QQuickWindow *>();
        if (auto *window = qobject_cast<QQuickWindow *>(root))
            windows.append(window);
        for (QQuickWindow *window : windows)
            window->setPosition(left.toInt() + 20, 20);
    }
    ResizeQmlWindow resize;
    if (auto *window = qobject_cast<QWindow *>(root)) {
        resize.bind(window);
        engine.rootContext()->setContextProperty(QStringLiteral("Resize"), &resize);
    }
    return app.exec();
}
