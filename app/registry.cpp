#include "app/registry.h"

#include "shell/fileio.h"

#include <QtQml>

const QVector<ContextProperty> &contextProperties()
{
    static const QVector<ContextProperty> table = {
    };
    return table;
}

void registerQmlTypes()
{
    qmlRegisterType<FileIo>("FileIo", 1, 0, "FileIo");
}
