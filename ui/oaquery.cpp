/*
 * Joins the encoded pairs in their given order: (a, "1&2"), (b, "") gives "a=1%262&b=", and no
 * items give an empty string.
 */
#include "ui/oaquery.h"

#include <QUrl>

QString oaQuery(const QVector<QPair<QString, QString>> &items)
{
    QString query;
    for (const auto &item : items) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += QString::fromLatin1(QUrl::toPercentEncoding(item.first)) + QLatin1Char('=') +
                 QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    }
    return query;
}
