#pragma once

#include <QQuickItem>

// An empty visual item the scene may place; it has no behaviour of its own.
class ParseHtml : public QQuickItem
{
    Q_OBJECT
public:
    explicit ParseHtml(QQuickItem *parent = nullptr);
    static ParseHtml *instance();
};
