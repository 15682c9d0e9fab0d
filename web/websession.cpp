#include "web/websession.h"

#include "platform/browserhandover.h"
#include "platform/webengineapi.h"
#include "platform/webengineplugin.h"
#include "web/webenginefront.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Where the engine keeps the default profile's cookies: below the application's data
// location, in QtWebEngine/Default.
QString storageFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/QtWebEngine/Default");
}

} // namespace

QStringList WebSession::storedPaths()
{
    const QString storage = storageFolder();
    return {WebEngineFront().cachePath(), storage + QStringLiteral("/Cookies"),
            storage + QStringLiteral("/Cookies-journal")};
}

void WebSession::end()
{
    // The system browser's hand-over pages hold session addresses too.
    BrowserHandOver::removeAll();
    if (WebEnginePlugin::isLoaded()) {
        if (WebEngineApi *api = WebEngineFront::api())
            api->endSession();
        return;
    }
    for (const QString &path : storedPaths()) {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else if (info.exists() || info.isSymLink())
            QFile::remove(path);
    }
}
