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

// Where the client's package puts the client program; a package without it there would
// remove the installed client.
QString packagedClientPath();

struct Fields
{
    QString package;
    QString version;
    QString architecture;
};

// The fields of `dpkg-deb -f FILE Package Version Architecture`: one "Name: value" line each.
Fields readFields(const QByteArray &output);

// Whether a package built for `architecture` runs on a machine whose dpkg architecture is
// `machine`. The client is machine code: a package for "all" carries no client.
bool fitsMachine(const QString &architecture, const QString &machine);

// Whether the listing of `dpkg-deb -c FILE` holds path (absolute, as installed) as an
// executable regular file.
bool holdsProgram(const QByteArray &listing, const QString &path);

// The client's installed version from `dpkg-query -W -f='${db:Status-Status} ${Version}'`:
// the version when the package is installed, else buildVersion.
QString installedVersion(const QByteArray &queryOutput, const QString &buildVersion);

// Whether `dpkg-query -S PROGRAM` says the program belongs to the client's package.
bool ownedByClientPackage(const QByteArray &searchOutput);

// The command a person types to install the package by hand; the path is quoted for a
// POSIX shell when it holds anything but plain path characters.
QString manualInstallCommand(const QString &packagePath);

} // namespace UpdateRules
