#pragma once

#include "web/browserhost.h"

#include <QObject>
#include <QString>

// Decides how pages that need Internet Explorer open, and carries the decision out
// through the platform's IeHost. Each object also has a tabbed-browser host of its own.
class WebIEPlatform : public QObject
{
    Q_OBJECT
public:
    explicit WebIEPlatform(QObject *parent = nullptr);
    ~WebIEPlatform() override;

    // The emulation code for an engine major version: 8000, 9000, 10000, else 11000.
    static int emulationCode(int ieVersion);

    // Start-up configuration: the registry value, the mode in force ("openwebrealmode")
    // and the silent mode, from the settings of group Iemodeconfig.
    void applyStartupSettings();

    bool openIeMode() const { return m_openIeMode; }
    bool silentMode() const { return m_silentMode; }
    BrowserHost &browserHost() { return m_browserHost; }

public slots:
    // The major version of the installed engine, or empty.
    QString _GetIeVersion();
    void _SetRegeditIeVersion();
    void WriteRegeditIeVersion(int IeVersion);
    void _vNewWindows_IE(QString strurl, QString strwindowtext);
    void _vNewWindows_IE_quit();
    void setopenIemode(bool bopenwindow);
    void setIeSilentMode(bool bSilentMode);
    // Opens the tabbed browser on strurl; its session id is the text after the first
    // "JSESSIONID1=" of strurl.
    void _vNewWindows_KVTbrowser(QString strurl, QString strwindowtext, bool fullScreen);

private:
    bool m_openIeMode = true;
    bool m_silentMode = false;
    BrowserHost m_browserHost;
};
