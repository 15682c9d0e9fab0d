#include "web/webenginefront.h"

#include "web/browserdownloads.h"

#include "platform/iehost.h"
#include "platform/webengineplugin.h"
#include "shell/dialogs.h"
#include "shell/fileio.h"
#include "shell/gb2312.h"
#include "web/browserhost.h"
#include "web/interface.h"
#include "web/rules/oaorigin.h"
#include "web/transdata.h"

#include <QDialog>
#include <QList>
#include <QUrl>

namespace {

// A function-local static is built on first use, so a host can register at any point of start-up.
QList<BrowserHost *> &hosts()
{
    static QList<BrowserHost *> list;
    return list;
}

} // namespace

WebEngineApi *WebEngineFront::api()
{
    static bool given = false;
    WebEngineApi *plugin = WebEnginePlugin::api();
    // When the plugin is missing, given stays false, so a later call tries the set-up again.
    if (plugin && !given) {
        // Set before the hosts are told, so a nested api() call from engineLoaded does not run
        // this block twice.
        given = true;
        // Static, so the pointer given to setHost stays valid after this call returns.
        static WebEngineFront front;
        plugin->setHost(&front);
        for (BrowserHost *host : hosts())
            host->engineLoaded(plugin);
    }
    return plugin;
}

void WebEngineFront::addHost(BrowserHost *host)
{
    hosts().append(host);
    // Registering a host must not itself load the engine; until something calls api(), the host
    // just waits in the list.
    if (WebEnginePlugin::isLoaded())
        host->engineLoaded(api());
}

void WebEngineFront::removeHost(BrowserHost *host)
{
    // The list holds plain pointers, so a host has to be removed before it is destroyed.
    hosts().removeAll(host);
}

QObject *WebEngineFront::sharedInterface()
{
    return Interface::sharedInstance();
}

QObject *WebEngineFront::childInterface()
{
    return Interface::childInstance();
}

void WebEngineFront::relayToScene(const QString &key, const QString &key1, const QString &data)
{
    TransData::instance()->setData(key, key1, data);
}

QStringList WebEngineFront::serverAddresses()
{
    FileIo io;
    QStringList addresses;
    // Collected anew on each call; a blank entry does no harm, since the origin check skips it.
    for (const char *key : {"dnsip", "oainnet", "oaoutnet", "oatestnet"})
        addresses << io.readIniFile(QStringLiteral("login"), QString::fromLatin1(key));
    return addresses;
}

bool WebEngineFront::isOaPage(const QUrl &url)
{
    return OaOrigin::matches(url, serverAddresses());
}

void WebEngineFront::openInIe(const QString &url, const QString &title)
{
    // Both texts are converted with Gb2312 before they reach the host.
    IeHost::instance()->Ieloadurl(Gb2312::fromUnicode(url), Gb2312::fromUnicode(title));
}

int WebEngineFront::question(QWidget *parent, const QString &title, const QString &text,
                             int buttons, int defaultButton)
{
    return Dialogs::question(parent, title, text, buttons, defaultButton);
}

void WebEngineFront::critical(QWidget *parent, const QString &title, const QString &text)
{
    Dialogs::critical(parent, title, text);
}

int WebEngineFront::exec(QDialog *dialog)
{
    return Dialogs::exec(dialog);
}

void WebEngineFront::open(QDialog *dialog)
{
    Dialogs::open(dialog);
}

QString WebEngineFront::saveFileName(QWidget *parent, const QString &caption, const QString &dir)
{
    return Dialogs::getSaveFileName(parent, caption, dir, QString());
}

QString WebEngineFront::rememberedFilePath()
{
    FileIo io;
    return io.readinifilepath();
}

void WebEngineFront::rememberFilePath(const QString &path)
{
    FileIo io;
    io.writeinifilepath(path);
}

void WebEngineFront::downloadAccepted(QObject *download, const QString &path)
{
    emit BrowserDownloads::instance()->accepted(download, path);
}

QString WebEngineFront::cachePath()
{
    return FileIo::documentsLocation() + QStringLiteral("/lumora_kvt/cache/WebCache");
}
