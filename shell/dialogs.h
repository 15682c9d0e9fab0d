#pragma once

#include <QString>

class QWidget;

// Every modal message box and file dialog of the program goes through here, so that
// tests can answer them instead of a person (nothing modal may block a test).
class Dialogs
{
public:
    class Responder
    {
    public:
        virtual ~Responder() = default;
        virtual void about(QWidget *parent, const QString &title, const QString &text) = 0;
        virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
        virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;
        virtual QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter) = 0;
        virtual QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter) = 0;
        virtual QString getExistingDirectory(QWidget *parent, const QString &caption,
                                             const QString &dir) = 0;
    };

    // Installs a responder for the whole process; nullptr brings back the real dialogs.
    // The responder is not owned.
    static void setResponder(Responder *responder);
    static Responder *responder();

    static void about(QWidget *parent, const QString &title, const QString &text);
    static void warning(QWidget *parent, const QString &title, const QString &text);
    static void information(QWidget *parent, const QString &title, const QString &text);
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter);
    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter);
    static QString getExistingDirectory(QWidget *parent, const QString &caption,
                                        const QString &dir);
};
