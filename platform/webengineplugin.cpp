#include "platform/webengineplugin.h"

#include "platform/webengineapi.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QStringList>
#include <mutex>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

const QString kFileName = QStringLiteral("liblumora_webengine.so");

struct State
{
    std::once_flag once;
    WebEngineApi *api = nullptr;
    QString error;
};

State &state()
{
    static State s;
    return s;
}

// The web engine shares its textures with the widgets' GL contexts through the global share
// context. An application that loads it at start gets that context from its constructor;
// here it is made just before the engine's libraries load, so start-up does not pay for it.
void prepareSharedGlContext()
{
    if (qt_gl_global_share_context() || !qobject_cast<QGuiApplication *>(qApp))
        return;
    auto *context = new QOpenGLContext(qApp);
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (context->create())
        qt_gl_set_global_share_context(context);
    else
        delete context;
}

// The engine's default referrer policy is the old "no-referrer-when-downgrade": every request
// a page makes to another site, and document.referrer of a foreign frame or of a page a link
// leads to, carry the page's whole address, and OA pages have the session id in theirs.
// This feature of the engine makes the default "strict-origin-when-cross-origin", as current
// browsers have it: another site learns the page's origin only. The engine reads its
// switches from this variable when it starts, which is after the plugin has loaded.
void prepareEngineSwitches()
{
    static const QByteArray kFeature = QByteArrayLiteral("ReducedReferrerGranularity");
    static const QByteArray kSwitch = QByteArrayLiteral("--enable-features=");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains(kFeature))
        return;
    const int at = flags.indexOf(kSwitch);
    if (at >= 0)
        flags.insert(at + kSwitch.size(), kFeature + ',');
    else
        flags += (flags.isEmpty() ? QByteArray() : QByteArrayLiteral(" ")) + kSwitch + kFeature;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void load()
{
    State &s = state();
    prepareSharedGlContext();
    prepareEngineSwitches();
    for (const QString &folder : WebEnginePlugin::searchPaths()) {
        const QString path = folder + QLatin1Char('/') + kFileName;
        if (!QFileInfo(path).isFile())
            continue;
        QPluginLoader loader(path);
        QObject *instance = loader.instance();
        s.api = qobject_cast<WebEngineApi *>(instance);
        if (s.api)
            return;
        s.error = loader.errorString();
        qWarning().noquote() << "web engine plugin not loaded:" << s.error;
        return;
    }
    s.error = QStringLiteral("%1 not found").arg(kFileName);
    qWarning().noquote() << "web engine plugin not loaded:" << s.error;
}

} // namespace

QStringList WebEnginePlugin::searchPaths()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    QStringList paths = {appDir, appDir + QStringLiteral("/../lib/lumora")};
#ifdef LUMORA_PLUGIN_BUILD_DIR
    // Test and benchmark programs of the build tree run from folders of their own.
    paths << QStringLiteral(LUMORA_PLUGIN_BUILD_DIR);
#endif
    return paths;
}

WebEngineApi *WebEnginePlugin::api()
{
    State &s = state();
    std::call_once(s.once, load);
    return s.api;
}

bool WebEnginePlugin::isLoaded()
{
    return state().api != nullptr;
}

QString WebEnginePlugin::errorText()
{
    return state().error;
}
