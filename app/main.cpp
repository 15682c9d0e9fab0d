#include "app/diagnosticlog.h"
#include "app/laterstart.h"
#include "app/registry.h"
#include "app/traysetup.h"
#include "im/loginserver.h"
#include "im/register.h"
#include "lumora_version.h"
#include "platform/startupnotice.h"
#include "shell/fileio.h"
#include "shell/resizeqmlwindow.h"
#include "shell/sceneroot.h"
#include "shell/singleinstance.h"
#include "shell/translator.h"
#include "ui/thumbnailprovider.h"
#include "web/webieplatform.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlDebuggingEnabler>
#include <QSettings>
#include <QWindow>

// Lets the engine accept a QML debugger when started with Qt's debugger argument.
static QQmlDebuggingEnabler g_qmlDebugging(true);

namespace {

const QString kVersion = QStringLiteral(LUMORA_VERSION);

// The application attributes only take effect before the QApplication exists, so the
// file-log switch is read beforehand, from the file the data-folder seeding will use.
QString melkoBeforeApplication()
{
    const QString exePath = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QStringList candidates = {
        FileIo::settingsFilePath(),
        QFileInfo(exePath).absolutePath() + QStringLiteral("/setting.ini"),
        FileIo::documentsLocation() + QStringLiteral("/setting.ini"),
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            QSettings settings(candidate, QSettings::IniFormat);
            return settings.value(QStringLiteral("login/melko")).toString();
        }
    }
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    if (melkoBeforeApplication().isEmpty())
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // Without a graphics card Mesa draws with a thread per core; a chat window's frames
    // take no longer with two, and the other threads would only sit idle.
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "2");

    const QByteArray launcherId = Platform::StartupNotice::launcherId();
    QApplication app(argc, argv);
    // Desktops match the windows to the installed desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("cn.lumora.Lumora"));

    // A second start for the same data folder hands its command line to the running client
    // and ends, before anything of the start-up below touches the data or the screen.
    SingleInstance instance(FileIo::dataFolder());
    if (instance.start(QCoreApplication::arguments()) == SingleInstance::Role::Later) {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            Platform::StartupNotice::complete(launcherId);
        return 0;
    }
    QObject::connect(
        &instance, &SingleInstance::argumentsReceived,
        [](const QStringList &arguments) { answerLaterStart(SceneRoot::object(), arguments); });

    FileIo fileIo;
    fileIo.initDataFolder();

    if (fileIo.readIniFile(QStringLiteral("login"), QStringLiteral("melko")).isEmpty()) {
        qInstallMessageHandler(DiagnosticLog::handler);
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    }

    QCoreApplication::setApplicationName(QStringLiteral("KVT"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tervalo"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tervalo.example"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Lumora"));

    const QStringList arguments = QCoreApplication::arguments();
    qDebug().noquote() << "Application FilePath:" << arguments.value(0);
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("switchUser"))
        fileIo.writeIniFile(QStringLiteral("login"), QStringLiteral("switchUser"),
                            QStringLiteral("1"));

    qDebug().noquote() << "------"
                       << "Lumora版本号:" << kVersion << "------";
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // The locale codec stays the system's: Qt encodes file names with it. Text that
    // must be GB2312 bytes is converted explicitly where it is written.

    if (fileIo.readIniFile(QStringLiteral("def"), QStringLiteral("autologinMode")) != kVersion)
        fileIo.writeIniFile(QStringLiteral("def"), QStringLiteral("autologinMode"), kVersion);

    registerQmlTypes();

    WebIEPlatform webIePlatform;
    webIePlatform.applyStartupSettings();

    QQmlApplicationEngine engine;
    QQmlContext *context = engine.rootContext();
    engine.addImageProvider(QString::fromLatin1(ThumbnailProvider::name()), new ThumbnailProvider);

    Translator *translator = Translator::instance();
    translator->load(QStringLiteral("zh"));
    QCoreApplication::installTranslator(translator);
    // The scene's qsTr texts follow a language switch at once.
    QObject::connect(translator, &Translator::languageChanged, &engine, &QQmlEngine::retranslate);

    for (const ContextProperty &property : contextProperties()) {
        if (!property.afterFirstFrame)
            context->setContextProperty(QString::fromLatin1(property.name), property.object());
    }

    // Beside the executable, not in the working folder: that stays the launcher's (a menu's,
    // a terminal's) when the log to file is off.
    engine.load(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;

    QObject *root = engine.rootObjects().first();
    SceneRoot::set(root);
    quitOnLastWindowWithoutATray(&engine);

    ResizeQmlWindow resize;
    if (auto *window = qobject_cast<QWindow *>(root)) {
        resize.bind(window);
        context->setContextProperty(QStringLiteral("Resize"), &resize);
    }

    // The first window comes up before the rest of the scene is made: once its first frame
    // is on screen, the tray is built, the costly objects the window does not need are set,
    // and the scene is told so it can load the rest (the main window) in the
    // background.
    whenSceneOnScreen(root, &engine, [context, root]() {
        buildTray(root);
        // A start-at-log-on entry of an earlier version moves to the current name.
        FileIo::moveEarlierAutoRun();
        QVector<QQmlContext::PropertyPair> later;
        for (const ContextProperty &property : contextProperties()) {
            if (property.afterFirstFrame)
                later.append(
                    {QString::fromLatin1(property.name), QVariant::fromValue(property.object())});
        }
        // One refresh of the scene's bindings for all of them.
        context->setContextProperties(later);
        if (root->metaObject()->indexOfMethod("firstFrameShown()") >= 0)
            QMetaObject::invokeMethod(root, "firstFrameShown");
    });

    const int code = app.exec();
    // The XMPP threads end and their clients are deleted before static destructors run.
    LoginServer::instance()->shutdown();
    Register::instance()->shutdown();
    return code;
}
