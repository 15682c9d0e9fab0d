/*
 * Declares the object Qt's plugin loader creates, through which the program reaches the engine by
 * the WebEngineApi interface alone. Q_INTERFACES is what lets qobject_cast find that interface on
 * the loaded object.
 */
#pragma once

#include "platform/webengineapi.h"

#include <QObject>

// The entry of the web engine's plugin.
class EnginePlugin : public QObject, public WebEngineApi
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WebEngineApi_iid)
    Q_INTERFACES(WebEngineApi)
public:
    void setHost(WebEngineHost *host) override;
    QObject *openLauncherWindow(const QString &url, const QString &title, bool maxshow,
                                const QString &urlHead) override;
    WebBrowserHostApi *createBrowserHost() override;
    void deleteAllCookies() override;
    void endSession() override;
    QString lastNavigationUrl() override;
};
