#include "shell/fileio.h"

#include <QByteArray>
#include <QDebug>
#include <QHostAddress>

#include <cstdio>

QString FileIo::getDNSFromFile()
{
    const QString group = QStringLiteral("login");
    QString address = readIniFile(group, QStringLiteral("dnsip"));
    if (address.isEmpty()) {
        const QString choice = readIniFile(group, QStringLiteral("useroutnetlogin"));
        const QString key = choice == QLatin1String("0")   ? QStringLiteral("oainnet")
                            : choice == QLatin1String("1") ? QStringLiteral("oaoutnet")
                                                           : QStringLiteral("oatestnet");
        address = readIniFile(group, key);
    }
    const QString scheme = QStringLiteral("http://");
    if (address.contains(scheme)) {
        address.remove(scheme);
        const int colon = address.lastIndexOf(':');
        if (colon >= 0)
            address.truncate(colon);
    }
    m_strServerHost = address;
    return m_strServerHost;
}

QString FileIo::getIPFromDNS()
{
    const QString host = getDNSFromFile();
    const QHostInfo info = QHostInfo::fromName(host);
    qDebug() << "login - dnsip" << readIniFile(QStringLiteral("login"), QStringLiteral("dnsip"));
    if (info.error() != QHostInfo::NoError) {
        qDebug() << "Lookup failed:" << info.errorString();
        return m_strResolvedAddress;
    }
    for (const QHostAddress &address : info.addresses()) {
        qDebug() << "2 Found address suess:" << address.toString();
        m_strResolvedAddress = address.toString();
    }
    return m_strResolvedAddress;
}

QString FileIo::getLoginAddress()
{
    m_strLoginAddress = readIniFile(QStringLiteral("login"), QStringLiteral("dnsip"));
    return m_strLoginAddress;
}

void FileIo::setstrDns(QString str)
{
    Q_UNUSED(str)
    getDNSFromFile();
}

int FileIo::checkIP(QString strip)
{
    const QByteArray text = strip.toLatin1();
    int parts[4] = {-1, -1, -1, -1};
    char rest[2];
    // Only the four numbers matter; the rest is matched with a width of one so that no
    // text of any length can overflow the buffer.
    std::sscanf(text.constData(), "%d.%d.%d.%d%1s", &parts[0], &parts[1], &parts[2], &parts[3],
                rest);
    for (int part : parts) {
        if (part >= 256)
            return -1;
    }
    return 0;
}

void FileIo::slot_get_ip(const QHostInfo &host_info)
{
    if (host_info.error() != QHostInfo::NoError)
        qDebug() << "1 Lookup failed:" << host_info.errorString();
    for (const QHostAddress &address : host_info.addresses()) {
        qDebug() << "2 Found address suess:" << address.toString();
        m_strResolvedAddress = address.toString();
    }
    emit sigDomainResolutionOpenfire(m_strResolvedAddress);
}
