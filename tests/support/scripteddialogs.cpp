/*
 * Replaces interactive dialogs with recorded calls and prepared answers, so a test runs on without
 * a user. The object registers itself as the responder when built; from then on message boxes land
 * in boxes, and file dialogs store their question before returning the matching answer. The
 * answers are public fields that the test sets before the program asks.
 */
#include "tests/support/scripteddialogs.h"

#include <QDialog>
#include <QMessageBox>

namespace TestSupport {

ScriptedDialogs::ScriptedDialogs()
{
    Dialogs::setResponder(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Another responder may have been installed since; that one is left in place.
    if (Dialogs::responder() == this)
        Dialogs::setResponder(nullptr);
}

void ScriptedDialogs::reset()
{
    boxes.clear();
    saveAnswer.clear();
    openAnswer.clear();
    directoryAnswer.clear();
    asked = Question();
    allAsked.clear();
    questionAnswers.clear();
    dialogAnswer = nullptr;
}

void ScriptedDialogs::about(QWidget *, const QString &title, const QString &text)
{
    boxes << title + QLatin1Char('|') + text;
}

void ScriptedDialogs::warning(QWidget *, const QString &title, const QString &text)
{
    // Every kind of box is recorded in the same form, so boxes does not tell a warning from an
    // information.
    boxes << title + QLatin1Char('|') + text;
}

void ScriptedDialogs::information(QWidget *, const QString &title, const QString &text)
{
    boxes << title + QLatin1Char('|') + text;
}

QString ScriptedDialogs::getSaveFileName(QWidget *, const QString &caption, const QString &dir,
                                         const QString &filter)
{
    asked = {caption, dir, filter};
    allAsked << asked;
    return saveAnswer;
}

QString ScriptedDialogs::getOpenFileName(QWidget *, const QString &caption, const QString &dir,
                                         const QString &filter)
{
    asked = {caption, dir, filter};
    allAsked << asked;
    return openAnswer;
}

QString ScriptedDialogs::getExistingDirectory(QWidget *, const QString &caption, const QString &dir)
{
    asked = {caption, dir, QString()};
    allAsked << asked;
    return directoryAnswer;
}

int ScriptedDialogs::question(QWidget *, const QString &title, const QString &text, int, int)
{
    boxes << title + QLatin1Char('|') + text;
    // The offered buttons are not checked. With questionAnswers holding only Yes, the first
    // question gets Yes and the second No.
    return questionAnswers.isEmpty() ? int(QMessageBox::No) : questionAnswers.takeFirst();
}

void ScriptedDialogs::critical(QWidget *, const QString &title, const QString &text)
{
    boxes << title + QLatin1Char('|') + text;
}

int ScriptedDialogs::exec(QDialog *dialog)
{
    // Recorded before dialogAnswer runs, so a title the callback changes does not show up here.
    // The dialog itself is not executed by this method.
    boxes << dialog->windowTitle() + QLatin1Char('|') + dialog->objectName();
    return dialogAnswer ? dialogAnswer(dialog) : int(QDialog::Rejected);
}

} // namespace TestSupport
