/*
 * Registers one object as QDesktopServices' handler for the chosen schemes and collects the URLs
 * it is given. Handlers apply to the whole process, so the destructor must undo what the
 * constructor set, including the switch for local files. Qt calls open() by its name, so renaming
 * the slot means changing that string too.
 */
#include "tests/support/openedurls.h"

#include "platform/desktopopen.h"

#include <QFile>
#include <QRegularExpression>

#include <QDesktopServices>

namespace TestSupport {

OpenedUrls::OpenedUrls(const QStringList &schemes) : m_schemes(schemes)
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
    // Local files then go to the desktop services too, whose handler this is.
    if (m_schemes.contains(QStringLiteral("file")))
        Platform::DesktopOpen::setThroughDesktopServices(true);
}

OpenedUrls::~OpenedUrls()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
    if (m_schemes.contains(QStringLiteral("file")))
        Platform::DesktopOpen::setThroughDesktopServices(false);
}

void OpenedUrls::open(const QUrl &url)
{
    urls << url;
}

QString OpenedUrls::handedOverAddress(const QUrl &opened)
{
    QFile file(opened.toLocalFile());
    if (!opened.isLocalFile() || !file.open(QIODevice::ReadOnly))
        return QString();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("id=\"target\" href=\"([^\"]*)\""))
            .match(QString::fromUtf8(file.readAll()));
    QString address = match.captured(1);
    // Unescaped before percent-decoding, so that an encoded "%26amp;" in the address is not
    // shortened as well: "/p?a=1&amp;b=%41" becomes "/p?a=1&b=A".
    address.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return QUrl::fromPercentEncoding(address.toUtf8());
}

} // namespace TestSupport
