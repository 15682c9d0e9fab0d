/*
 * Finds the session marker by plain text search, not URL parsing, so it also works on console
 * messages and titles.
 */
#include "web/rules/sessiontext.h"

namespace {

const QString kWord = QStringLiteral("JSESSIONID1");

} // namespace

QString SessionText::cut(const QString &text)
{
    const int at = text.indexOf(kWord);
    return at < 0 ? text : text.left(at);
}

QString SessionText::sessionIdOf(const QString &url)
{
    // The equals sign is part of the search, so a bare word without a value is passed over.
    const QString marker = kWord + QLatin1Char('=');
    const int at = url.indexOf(marker);
    return at < 0 ? QString() : url.mid(at + marker.size());
}

QString SessionText::consoleLine(const QString &message, int lineNumber, const QString &source)
{
    return QStringLiteral("js: %1 (%2:%3)").arg(cut(message), cut(source)).arg(lineNumber);
}
