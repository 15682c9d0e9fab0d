/*
 * Works out which server host the settings name and resolves it to an address. getDNSFromFile()
 * reads the host from setting.ini each time; getIPFromDNS() resolves it while the caller waits,
 * and slot_get_ip() takes the result of a look-up made elsewhere. Both leave the last address
 * found in m_strResolvedAddress, which keeps its earlier value when a look-up fails.
 */
#include "shell/fileio.h"

#include "shell/addresscheck.h"

#include <QByteArray>
#include <QDebug>
#include <QHostAddress>

QString FileIo::getDNSFromFile()
{
    const QString group = QStringLiteral("login");
    QString address = readIniFile(group, QStringLiteral("dnsip"));
    if (address.isEmpty()) {
        const QString choice = readIniFile(group, QStringLiteral("useroutnetlogin"));
        // Only "0" and "1" pick their own key; any other choice, a missing one included, reads
        // oatestnet.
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
    // Unlike getDNSFromFile(), this gives dnsip as it stands, with any scheme and port and without
    // falling back to another key.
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
    return AddressCheck::hasLargeNumber(strip) ? -1 : 0;
}

void FileIo::slot_get_ip(const QHostInfo &host_info)
{
    if (host_info.error() != QHostInfo::NoError)
        qDebug() << "1 Lookup failed:" << host_info.errorString();
    // A failed look-up brings no addresses, so the loop is skipped and the signal still goes out
    // with the earlier result, empty if there was none.
    for (const QHostAddress &address : host_info.addresses()) {
        qDebug() << "2 Found address suess:" << address.toString();
        m_strResolvedAddress = address.toString();
    }
    emit sigDomainResolutionOpenfire(m_strResolvedAddress);
}
