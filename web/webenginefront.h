#pragma once

#include "platform/webengineapi.h"

class BrowserHost;

// The program's side of the web engine's plugin: loads it on first use and lends it the
// settings, the dialog seam, the bridge objects and the relay to the scene.
class WebEngineFront : public WebEngineHost
{
public:
    // The plugin, loaded and given its host on the first call; nullptr when it is missing.
    static WebEngineApi *api();
    // Browser hosts that exist; each gets its engine side when the engine loads, so every
    // download list exists from the moment the first web window opens.
    static void addHost(BrowserHost *host);
    static void removeHost(BrowserHost *host);

    QObject *sharedInterface() override;
    QObject *childInterface() override;
    void relayToScene(const QString &key, const QString &key1, const QString &data) override;
    bool isOaPage(const QUrl &url) override;
    void openInIe(const QString &url, const QString &title) override;
    int question(QWidget *parent, const QString &title, const QString &text, int buttons,
                 int defaultButton) override;
    void critical(QWidget *parent, const QString &title, const QString &text) override;
    int exec(QDialog *dialog) override;
    void open(QDialog *dialog) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir) override;
    QString rememberedFilePath() override;
    void rememberFilePath(const QString &path) override;
    QString cachePath() override;
    void downloadAccepted(QObject *download, const QString &path) override;

    // The OA server addresses of the settings (login: dnsip, oainnet, oaoutnet, oatestnet).
    static QStringList serverAddresses();
};
