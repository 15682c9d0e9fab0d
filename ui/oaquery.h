#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// The query of an OA request: each name and value percent-encoded as UTF-8, so a text with
// "&", "=", "#", "+" or "%" reaches the server as the same text and nothing else.
QString oaQuery(const QVector<QPair<QString, QString>> &items);
