#include "platform/webengineplugin.h"

#include "platform/webengineapi.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>
#include <mutex>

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

void load()
{
    State &s = state();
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
