/*
 * Keeps one program-wide guarded pointer to the root object, which turns null once that object is
 * destroyed.
 */
#include "shell/sceneroot.h"

#include <QObject>
#include <QPointer>

namespace {

QPointer<QObject> &rootPointer()
{
    static QPointer<QObject> root;
    return root;
}

} // namespace

namespace SceneRoot {

QObject *object()
{
    return rootPointer().data();
}

void set(QObject *root)
{
    rootPointer() = root;
}

} // namespace SceneRoot
