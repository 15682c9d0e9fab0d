/*
 * Sends each static Dialogs call to the responder in force: the installed one, or the real Qt
 * dialogs when none is set. The choice is made anew on every call, so a responder takes effect
 * from the next dialog on and does not touch one already showing. Some operations have a default
 * in Responder itself, which shows the real dialog even under an installed responder that does not
 * override them.
 */
#include "shell/dialogs.h"

#include <QAtomicPointer>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Holds no state, so one instance serves the whole process. It overrides just the pure virtuals;
// question, critical, exec and open come from the base class.
class RealDialogs : public Dialogs::Responder
{
public:
    void about(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox::about(parent, title, text);
    }
    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox::warning(parent, title, text);
    }
    void information(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox::information(parent, title, text);
    }
    QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override
    {
        // Cancelling gives a null string, so callers test the result for emptiness; the other two
        // file dialogs do the same.
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    }
    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    }
    QString getExistingDirectory(QWidget *parent, const QString &caption,
                                 const QString &dir) override
    {
        return QFileDialog::getExistingDirectory(parent, caption, dir);
    }
};

RealDialogs g_realDialogs;
// Not owned: whoever installs a responder must reset this to null before destroying it.
QAtomicPointer<Dialogs::Responder> g_responder;

} // namespace

void Dialogs::setResponder(Responder *responder)
{
    g_responder.storeRelease(responder);
}

Dialogs::Responder *Dialogs::responder()
{
    // Loaded once into a local, so the test and the returned pointer agree even if another thread
    // changes it in between.
    Responder *r = g_responder.loadAcquire();
    return r ? r : &g_realDialogs;
}

void Dialogs::about(QWidget *parent, const QString &title, const QString &text)
{
    responder()->about(parent, title, text);
}

void Dialogs::warning(QWidget *parent, const QString &title, const QString &text)
{
    responder()->warning(parent, title, text);
}

void Dialogs::information(QWidget *parent, const QString &title, const QString &text)
{
    responder()->information(parent, title, text);
}

QString Dialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter)
{
    return responder()->getSaveFileName(parent, caption, dir, filter);
}

QString Dialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter)
{
    return responder()->getOpenFileName(parent, caption, dir, filter);
}

QString Dialogs::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return responder()->getExistingDirectory(parent, caption, dir);
}

// The defaults from here on call Qt directly. Going through the static Dialogs functions would
// lead back to this same responder without end.
int Dialogs::Responder::question(QWidget *parent, const QString &title, const QString &text,
                                 int buttons, int defaultButton)
{
    // The buttons travel as a plain int of combined flags: Yes (16384) with No (65536) arrives as
    // 81920.
    return QMessageBox::question(parent, title, text, QMessageBox::StandardButtons(buttons),
                                 QMessageBox::StandardButton(defaultButton));
}

void Dialogs::Responder::critical(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::critical(parent, title, text);
}

int Dialogs::Responder::exec(QDialog *dialog)
{
    // Runs a nested event loop, so other events are handled before this returns.
    return dialog->exec();
}

void Dialogs::Responder::open(QDialog *dialog)
{
    // Returns at once, so the dialog must outlive the caller's scope.
    dialog->open();
}

int Dialogs::question(QWidget *parent, const QString &title, const QString &text, int buttons,
                      int defaultButton)
{
    return responder()->question(parent, title, text, buttons, defaultButton);
}

void Dialogs::critical(QWidget *parent, const QString &title, const QString &text)
{
    responder()->critical(parent, title, text);
}

int Dialogs::exec(QDialog *dialog)
{
    return responder()->exec(dialog);
}

void Dialogs::open(QDialog *dialog)
{
    responder()->open(dialog);
}
