#pragma once

#include <QVector>

class QObject;

// What start-up hands to the scene. Adding a back-end object is one line in registry.cpp.
struct ContextProperty
{
    const char *name;
    // The single instance's accessor (or, for an object start-up creates, a factory).
    QObject *(*object)();
};

// The context properties in the order they are set (Resize is set by start-up itself).
const QVector<ContextProperty> &contextProperties();

// Registers the QML types in their fixed order.
void registerQmlTypes();
