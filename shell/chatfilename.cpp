#include "shell/chatfilename.h"

#include <QDateTime>

#include <algorithm>

namespace ChatFileName {

QString oneComponent(const QString &strName)
{
    const int cut = std::max(strName.lastIndexOf('/'), strName.lastIndexOf('\\'));
    const QString name = strName.mid(cut + 1);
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
