#include "app/diagnosticlog.h"
#include "app/registry.h"
#include "shell/fileio.h"
#include "shell/resizeqmlwindow.h"
#include "shell/sceneroot.h"
#include "shell/translator.h"
#include "shell/trayicon.h"
#include "web/webieplatform.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlDebuggingEnabler>
#include <QSettings>
#include <QWindow>

// Lets the engine accept a QML debugger when started with Qt's debugger argument.
static QQmlDebuggingEnabler g_qmlDebugging(true);

namespace {

const QString kVersion = QStringLiteral("2019.12.30.1");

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

struct TrayEntry
{
    const char *icon;
    const char *text;
    const char *slot;
};

void buildTray(QObject *root)
{
    static const TrayEntry entries[] = {
        {":/resource/images/main/common/mainpanel.png", QT_TR_NOOP("lumora"), SLOT(lumora())},
        {":/resource/images/main/common/switch.png", QT_TR_NOOP("switch"), SLOT(switchUser())},
        {":/resource/images/main/common/about.png", QT_TR_NOOP("about"), SLOT(about())},
        {":/resource/images/main/common/relogin.png", QT_TR_NOOP("relogin"), SLOT(relogin())},
        {":/resource/images/main/common/quit.png", QT_TR_NOOP("quit"), SLOT(main_quit())},
    };
    auto *menu = new QMenu;
    for (const TrayEntry &entry : entries) {
        auto *action =
            new QAction(QIcon(QString::fromLatin1(entry.icon)), QObject::tr(entry.text), root);
        QObject::connect(action, SIGNAL(triggered()), root, entry.slot);
        menu->addAction(action);
    }

    auto *tray = new TrayIcon(root);
    tray->setObjectName(QStringLiteral("TrayIcon"));
    QObject::connect(tray, &QSystemTrayIcon::activated, tray, &TrayIcon::trayIconActivated);
    QObject::connect(tray, SIGNAL(triggered()), root, SLOT(trayIconTriggered()));
    tray->setContextMenu(menu);
    tray->setIcon(QIcon(QStringLiteral(":/resource/images/main/common/logo.ico")));
    tray->setVisible(true);
    tray->showMessage(QStringLiteral("KavettaOA"), QStringLiteral("Tervalo"),
                      QSystemTrayIcon::Information, 10000);
    tray->setToolTip(QStringLiteral("Lumora"));

    // Without a system tray the menu's "quit" cannot be reached; closing the last
    // window must then end the program.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        QGuiApplication::setQuitOnLastWindowClosed(true);
}

} // namespace

int main(int argc, char *argv[])
{
    if (melkoBeforeApplication().isEmpty())
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    QApplication app(argc, argv);
    FileIo fileIo;
    fileIo.initDataFolder();

    if (fileIo.readIniFile(QStringLiteral("login"), QStringLiteral("melko")).isEmpty()) {
        qInstallMessageHandler(DiagnosticLog::handler);
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    }

    QCoreApplication::setApplicationName(QStringLiteral("KVT"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tervalo"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tervalo.com"));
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

    Translator *translator = Translator::instance();
    translator->load(QStringLiteral("zh"));
    QCoreApplication::installTranslator(translator);

    for (const ContextProperty &property : contextProperties())
        context->setContextProperty(QString::fromLatin1(property.name), property.object());

    engine.load(QUrl(QStringLiteral("qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;

    QObject *root = engine.rootObjects().first();
    SceneRoot::set(root);
    buildTray(root);

    ResizeQmlWindow resize;
    if (auto *window = qobject_cast<QWindow *>(root)) {
        resize.bind(window);
        context->setContextProperty(QStringLiteral("Resize"), &resize);
    }

    return app.exec();
}
