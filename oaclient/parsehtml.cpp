/*
 * Supplies a bare visual item and one shared instance, made on first use.
 */
#include "oaclient/parsehtml.h"

ParseHtml::ParseHtml(QQuickItem *parent) : QQuickItem(parent) {}

ParseHtml *ParseHtml::instance()
{
    static ParseHtml *object = new ParseHtml;
    return object;
}
