#pragma once

class QObject;

// The scene's root object, kept by start-up after a successful load. Main thread only.
// Reads as nullptr before the scene has loaded and after the root object is gone.
namespace SceneRoot {

QObject *object();
void set(QObject *root);

} // namespace SceneRoot
