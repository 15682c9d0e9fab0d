#include "web/webieplatform.h"

#include "platform/browserhandover.h"
#include "platform/iehost.h"
#include "shell/fileio.h"
#include "shell/gb2312.h"

#include <QDebug>
#include <QUrl>

namespace {

const QString kGroup = QStringLiteral("Iemodeconfig");

// Empty or non-numeric text counts as version 0, which is below every threshold used here.
int versionNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

WebIEPlatform::WebIEPlatform(QObject *parent) : QObject(parent) {}

WebIEPlatform::~WebIEPlatform() = default;

// An unknown version, passed in as 0, also gets 11000.
int WebIEPlatform::emulationCode(int ieVersion)
{
    switch (ieVersion) {
    case 8:
        return 8000;
    case 9:
        return 9000;
    case 10:
        return 10000;
    default:
        return 11000;
    }
}

void WebIEPlatform::applyStartupSettings()
{
    _SetRegeditIeVersion();
    const int version = versionNumber(_GetIeVersion());
    FileIo io;
    const bool useIe = version > 9 && io.readIniFile(kGroup, QStringLiteral("openwebmode")) !=
                                          QLatin1String("false");
    setopenIemode(useIe);
    // Every start passes here before its first window: the file is rewritten only when the
    // value changes.
    const QString realMode = useIe ? QStringLiteral("true") : QStringLiteral("false");
    if (io.readIniFile(kGroup, QStringLiteral("openwebrealmode")) != realMode)
        io.writeIniFile(kGroup, QStringLiteral("openwebrealmode"), realMode);
    setIeSilentMode(io.readIniFile(kGroup, QStringLiteral("ieSilentMode")) ==
                    QLatin1String("true"));
}

QString WebIEPlatform::_GetIeVersion()
{
    const QString fileVersion = IeHost::instance()->engineFileVersion();
    if (fileVersion.isEmpty())
        return QString();
    return fileVersion.split(QLatin1Char('.')).first();
}

void WebIEPlatform::_SetRegeditIeVersion()
{
    if (!IeHost::instance()->hasRegistry())
        return;
    WriteRegeditIeVersion(emulationCode(versionNumber(_GetIeVersion())));
}

void WebIEPlatform::WriteRegeditIeVersion(int IeVersion)
{
    IeHost *host = IeHost::instance();
    // Checked here too, because this slot can be called without going through
    // _SetRegeditIeVersion.
    if (!host->hasRegistry())
        return;
    long errorCode = 0;
    const IeHost::EmulationWrite result =
        host->writeBrowserEmulation(QStringLiteral("lumora_kvt.exe"), IeVersion, &errorCode);
    if (result == IeHost::EmulationWrite::KeyUnavailable) {
        qDebug() << "注册表已经写入IE内核高版本号";
        return;
    }
    qDebug() << "正在写入注册表，IE内核高版本号\n:" << IeVersion;
    if (result == IeHost::EmulationWrite::WriteFailed)
        qDebug() << "写入注册表失败\n:" << IeVersion << errorCode;
}

void WebIEPlatform::_vNewWindows_IE(QString strurl, QString strwindowtext)
{
    FileIo io;
    if (io.readIniFile(kGroup, QStringLiteral("openwebrealmode")) != QLatin1String("false"))
        IeHost::instance()->Ieloadurl(Gb2312::fromUnicode(strurl),
                                      Gb2312::fromUnicode(strwindowtext));
    else
        BrowserHandOver::open(QUrl(strurl, QUrl::TolerantMode));
}

void WebIEPlatform::_vNewWindows_IE_quit()
{
    IeHost::instance()->Appquit();
}

void WebIEPlatform::setopenIemode(bool bopenwindow)
{
    m_openIeMode = bopenwindow;
}

void WebIEPlatform::setIeSilentMode(bool bSilentMode)
{
    // Kept here for silentMode() as well as passed to the host, which applies it.
    m_silentMode = bSilentMode;
    IeHost::instance()->IemSetSilentMode(bSilentMode);
}

void WebIEPlatform::_vNewWindows_KVTbrowser(QString strurl, QString strwindowtext, bool fullScreen)
{
    m_browserHost.openBrowser(strurl, strwindowtext, fullScreen);
}
