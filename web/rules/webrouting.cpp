/*
 * Classifies and rewrites URLs by case-sensitive substring search over the whole text, query
 * included, without parsing them.
 */
#include "web/rules/webrouting.h"

#include <QUrl>

bool WebRouting::isRouted(const QString &url)
{
    static const char *const kMarks[] = {"/pdfPreview", "/webOffice", "document/SealIndex",
                                         "/workflow/work/workform?IE=1", "ie_open=yes"};
    for (const char *mark : kMarks) {
        if (url.contains(QLatin1String(mark)))
            return true;
    }
    return false;
}

QString WebRouting::withEncodedAttachment(const QString &url)
{
    const QString marker = QStringLiteral("ATTACHMENT_NAME=");
    const int at = url.indexOf(marker);
    if (at < 0)
        return url;
    // The name runs to the end of the URL, so a later "&" belongs to it and becomes %26;
    // "ATTACHMENT_NAME=a b" ends as "ATTACHMENT_NAME=a%20b".
    const QString name = url.mid(at + marker.size());
    if (name.isEmpty())
        return url;
    QString result = url;
    result.remove(name);
    return result + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString WebRouting::routedUrl(const QString &url, const QString &sessionId)
{
    return withEncodedAttachment(url) + QStringLiteral("&JSESSIONID1=") + sessionId;
}

bool WebRouting::opensPopup(const QString &url)
{
    // The second test is needed because "/popwindow_ie" itself contains "/popwindow".
    return url.contains(QLatin1String("/popwindow")) &&
           !url.contains(QLatin1String("/popwindow_ie"));
}
