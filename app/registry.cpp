#include "app/registry.h"

#include "im/singlechat.h"
#include "im/talkroomintface.h"
#include "media/screenshot.h"
#include "shell/fileio.h"
#include "shell/translator.h"
#include "shell/trayiconupdate.h"
#include "web/webieplatform.h"

#include <QtQml>

namespace {

// Each type's class name is both its module URI and its type name, at version 1.0.
template <typename T> void registerType(const char *name)
{
    qmlRegisterType<T>(name, 1, 0, name);
}

} // namespace

const QVector<ContextProperty> &contextProperties()
{
    static const QVector<ContextProperty> table = {
        {"talkRoomIntface", []() -> QObject * { return TalkRoomIntface::instance(); }},
        {"screenshot", []() -> QObject * { return new ScreenShot; }},
        {"translator", []() -> QObject * { return Translator::instance(); }},
        {"singleChat", []() -> QObject * { return SingleChat::instance(); }},
    };
    return table;
}

void registerQmlTypes()
{
    registerType<FileIo>("FileIo");
    registerType<TrayIconUpdate>("TrayIconUpdate");
    registerType<WebIEPlatform>("WebIEPlatform");
}
