#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The decisions of the updater, apart from its network, processes and window.
namespace UpdateRules {

// The Debian package name of the client.
QString clientPackage();

enum class Origin {
    Same,       // the scheme, host and port of the OA server
    NoServer,   // no OA server address is configured
    BadAddress, // the package address is not an absolute URL
    Other,      // another scheme, host or port
};

// Whether a package address lies on the OA server of serverAddress (as the settings hold
// it: "http://host:port", a bare host, a URL with a path).
Origin originOf(const QUrl &package, const QString &serverAddress);

// The scheme, host and port of a URL as one shows it ("http://10.1.2.3:8080").
QString originText(const QUrl &url);

struct Fields
{
    QString package;
    QString version;
};

// The fields of `dpkg-deb -f FILE Package Version`: one "Name: value" line each.
Fields readFields(const QByteArray &output);

// The client's installed version from `dpkg-query -W -f='${db:Status-Status} ${Version}'`:
// the version when the package is installed, else buildVersion.
QString installedVersion(const QByteArray &queryOutput, const QString &buildVersion);

// Whether `dpkg-query -S PROGRAM` says the program belongs to the client's package.
bool ownedByClientPackage(const QByteArray &searchOutput);

// The command a person types to install the package by hand; the path is quoted for a
// POSIX shell when it holds anything but plain path characters.
QString manualInstallCommand(const QString &packagePath);

} // namespace UpdateRules
