#pragma once

#include <QString>

class QDialog;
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
        // A Yes/No kind of question: buttons and the result are QMessageBox::StandardButton
        // values. By default the real box is shown.
        virtual int question(QWidget *parent, const QString &title, const QString &text,
                             int buttons, int defaultButton);
        virtual void critical(QWidget *parent, const QString &title, const QString &text);
        // Runs a dialog the program built; the result is a QDialog::DialogCode.
        virtual int exec(QDialog *dialog);
        // Shows a dialog the program built without waiting for it: it is modal to its parent
        // window only, and its answer comes later through QDialog::finished.
        virtual void open(QDialog *dialog);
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
    static int question(QWidget *parent, const QString &title, const QString &text, int buttons,
                        int defaultButton);
    static void critical(QWidget *parent, const QString &title, const QString &text);
    static int exec(QDialog *dialog);
    static void open(QDialog *dialog);
};
