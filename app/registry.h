#pragma once

#include <QVector>

class QObject;

// What start-up hands to the scene. Adding a back-end object is one line in registry.cpp.
struct ContextProperty
{
    const char *name;
    // The single instance's accessor (or, for an object start-up creates, a factory).
    QObject *(*object)();
    // Made and set only once the scene's first frame is on screen: an object that is costly
    // to make and that the sign-in window does not use.
    bool afterFirstFrame = false;
};

// The context properties in the order they are set (Resize is set by start-up itself).
const QVector<ContextProperty> &contextProperties();

// Registers the QML types in their fixed order.
void registerQmlTypes();
