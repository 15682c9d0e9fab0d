/*
 * Holds the decisions of the update as free functions without state: where a package may come
 * from, what the output of the dpkg tools means, and how the manual install command is written.
 * They start no process and touch no file; callers pass in the captured output or the address and
 * act on the answer. Output that does not have the expected form leads to an empty field, false or
 * the fallback version, not to an error.
 */
#include "updater/updaterules.h"

#include "web/rules/oaorigin.h"

#include <QRegularExpression>
#include <QStringList>

namespace UpdateRules {

QString clientPackage()
{
    return QStringLiteral("lumora");
}

// The path is fixed at build time. It must be absolute, since holdsProgram() puts just a dot in
// front of it.
QString packagedClientPath()
{
    return QStringLiteral(LUMORA_PACKAGED_CLIENT);
}

Origin originOf(const QUrl &package, const QString &serverAddress)
{
    if (!OaOrigin::originOf(serverAddress).isValid())
        return Origin::NoServer;
    // The server is judged first, so without one even a broken address gives NoServer. An address
    // without a scheme, or a file address without a host, is BadAddress; nothing is completed from
    // the server's address.
    if (!package.isValid() || package.isRelative() || package.host().isEmpty())
        return Origin::BadAddress;
    return OaOrigin::matches(package, {serverAddress}) ? Origin::Same : Origin::Other;
}

// User name, password, path and query are dropped and a port such as 8443 stays, so the text can
// be shown in a message.
QString originText(const QUrl &url)
{
    return url
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .toDisplayString();
}

Fields readFields(const QByteArray &output)
{
    Fields fields;
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Splits at the first colon, so an epoch survives: "Version: 1:2.3-1" gives "1:2.3-1".
        // Lines without a name are skipped, a field that is absent stays empty, and of a repeated
        // one the last counts.
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString name = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (name.compare(QLatin1String("Package"), Qt::CaseInsensitive) == 0)
            fields.package = value;
        else if (name.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0)
            fields.version = value;
        else if (name.compare(QLatin1String("Architecture"), Qt::CaseInsensitive) == 0)
            fields.architecture = value;
    }
    return fields;
}

// The test for an empty machine keeps two empty strings from counting as a match when dpkg gave no
// answer.
bool fitsMachine(const QString &architecture, const QString &machine)
{
    return !machine.isEmpty() && architecture == machine;
}

bool holdsProgram(const QByteArray &listing, const QString &path)
{
    // Lines read "-rwxr-xr-x root/root 1234 2019-12-30 00:00 ./usr/lib/lumora/lumora_kvt";
    // the name is the sixth field and may itself hold blanks.
    static const QRegularExpression line(
        QStringLiteral("^(\\S{10})\\s+\\S+\\s+\\d+\\s+\\S+\\s+\\S+\\s+(.*)$"));
    // Names in the listing begin with "./", so "/usr/x" is looked for as "./usr/x". A link is
    // listed as "name -> target" and therefore does not match.
    const QString wanted = QLatin1Char('.') + path;
    const QStringList lines = QString::fromUtf8(listing).split(QLatin1Char('\n'));
    for (const QString &text : lines) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch() || match.captured(2) != wanted)
            continue;
        // The first character is "-" for a regular file and the fourth is the owner's execute bit:
        // "-rwxr-xr-x" passes, "-rw-r--r--" and a folder's "drwxr-xr-x" do not. The first entry of
        // that name decides.
        const QString mode = match.captured(1);
        return mode.startsWith(QLatin1Char('-')) && mode.at(3) == QLatin1Char('x');
    }
    return false;
}

QString installedVersion(const QByteArray &queryOutput, const QString &buildVersion)
{
    const QStringList words =
        QString::fromUtf8(queryOutput).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "installed 1.2.3" gives 1.2.3. "config-files 1.2.3", left by a removed package, and a status
    // without a version both fall back to the build's version.
    if (words.size() == 2 && words.first() == QLatin1String("installed"))
        return words.last().trimmed();
    return buildVersion;
}

// Reads lines such as "lumora:amd64, other: /usr/x". The names end at the first colon followed by
// a blank, which skips the one before amd64; each name is then cut at its own colon and compared
// whole, so "lumora-data" does not count.
bool ownedByClientPackage(const QByteArray &searchOutput)
{
    const QStringList lines = QString::fromUtf8(searchOutput).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int colon = line.indexOf(QLatin1String(": "));
        if (colon <= 0)
            continue;
        const QStringList packages = line.left(colon).split(QLatin1String(", "));
        for (const QString &package : packages) {
            if (package.section(QLatin1Char(':'), 0, 0) == clientPackage())
                return true;
        }
    }
    return false;
}

QString manualInstallCommand(const QString &packagePath)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    QString path = packagePath;
    // Without a slash apt-get would take the name for a package in its sources.
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QStringLiteral("./"));
    // Any other character puts the path in single quotes for the shell. A quote inside closes
    // them, adds an escaped quote and opens them again: /tmp/it's.deb becomes '/tmp/it'\''s.deb'.
    if (!plain.match(path).hasMatch())
        path = QLatin1Char('\'') + path.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
               QLatin1Char('\'');
    return QStringLiteral("sudo apt-get install ") + path;
}

} // namespace UpdateRules
