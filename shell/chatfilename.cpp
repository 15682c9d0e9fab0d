#include "shell/chatfilename.h"

#include <QDateTime>

#include <algorithm>

namespace ChatFileName {

QString oneComponent(const QString &strName)
{
    // The system ends a name at a zero character, and control characters have no place
    // in a file name: all of them go before the name is looked at, so the name checked is
    // the name opened.
    QString plain;
    plain.reserve(strName.size());
    for (const QChar c : strName) {
        if (c.category() != QChar::Other_Control)
            plain += c;
    }
    const int cut = std::max(plain.lastIndexOf('/'), plain.lastIndexOf('\\'));
    const QString name = plain.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

qint64 sendTimeSeconds(const QString &strSendTime)
{
    const QString digits = strSendTime.trimmed();
    bool ok = false;
    const qint64 value = (digits.size() > 10 ? digits.left(10) : digits).toLongLong(&ok);
    return ok ? value : 0;
}

QString stamp(const QString &strSendTime)
{
    return QDateTime::fromSecsSinceEpoch(sendTimeSeconds(strSendTime))
        .toLocalTime()
        .toString(QStringLiteral("[yyyy-MM-dd_hh-mm-ss]"));
}

QString stampedPath(const QString &strPath, const QString &strSendTime)
{
    const int nameStart = std::max(strPath.lastIndexOf('/'), strPath.lastIndexOf('\\')) + 1;
    const int dot = strPath.lastIndexOf('.');
    if (dot < nameStart)
        return strPath + stamp(strSendTime);
    return strPath.left(dot) + stamp(strSendTime) + strPath.mid(dot);
}

} // namespace ChatFileName
