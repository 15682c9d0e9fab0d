#pragma once

#include <QString>

class WebEngineApi;

// Loads the web engine's plugin on first use. Until then the process has not loaded the
// web engine's libraries and no web engine process runs.
class WebEnginePlugin
{
public:
    // The plugin's entry, loaded on the first call; nullptr (see errorText) when it cannot
    // be loaded.
    static WebEngineApi *api();
    // Whether the plugin has been loaded by this process.
    static bool isLoaded();
    static QString errorText();
    // The folders searched for the plugin, in order.
    static QStringList searchPaths();
};
