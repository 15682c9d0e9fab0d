#pragma once

#include <QString>

#include <functional>

// Texts and values of the browser's download list.
class DownloadText
{
public:
    enum class State { InProgress, Completed, Cancelled, Interrupted };
    struct Progress
    {
        int value;
        bool enabled;
        QString format;
    };

    // Bytes in B, KB, MB or GB, with the locale's digit grouping.
    static QString size(double bytes);
    // The file-name part of a suggested download path (either separator).
    static QString fileNameOf(const QString &suggestedPath);
    // The save dialog's proposal: the remembered location (without "file:///") with its
    // last "/"-separated part replaced by name.
    static QString proposal(const QString &remembered, const QString &name);
    // The name shortened to what one file-name component may hold (maxBytes of UTF-8), by
    // whole characters from the end of its base, its extension kept.
    static QString fitName(const QString &name, int maxBytes = 255);
    // name, fitted, when taken() says it is free; else the first free "base (n).ext" with
    // n from 1, each fitted. taken() is asked about bare names, in one folder.
    static QString freeName(const QString &name, const std::function<bool(const QString &)> &taken,
                            int maxBytes = 255);
    // The progress bar of a row; speed in bytes per second.
    static Progress progress(State state, qint64 received, qint64 total, double speed,
                             const QString &interruptReason);
};
