/*
 * Answers the program's dialogs from prepared values, with no one at the screen. The blocking
 * calls record what was asked and return an answer at once, while open() leaves the answer to the
 * event loop or keeps the dialog in heldDialogs for the test. questionAnswers is one queue shared
 * by question() and answer(), so its order must follow the order in which the boxes are answered.
 */
#include "tests/support/scripteddialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

namespace TestSupport {

ScriptedDialogs::ScriptedDialogs()
{
    Dialogs::setResponder(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Another responder may have been installed since; that one must stay.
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
    holdOpenDialogs = false;
    heldDialogs.clear();
    onHeld = nullptr;
}

void ScriptedDialogs::about(QWidget *, const QString &title, const QString &text)
{
    boxes << title + QLatin1Char('|') + text;
}

void ScriptedDialogs::warning(QWidget *, const QString &title, const QString &text)
{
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
    // With only Yes prepared, the first question gets Yes and the second No. The buttons offered
    // are not looked at.
    return questionAnswers.isEmpty() ? int(QMessageBox::No) : questionAnswers.takeFirst();
}

void ScriptedDialogs::critical(QWidget *, const QString &title, const QString &text)
{
    boxes << title + QLatin1Char('|') + text;
}

int ScriptedDialogs::exec(QDialog *dialog)
{
    boxes << dialog->windowTitle() + QLatin1Char('|') + dialog->objectName();
    return dialogAnswer ? dialogAnswer(dialog) : int(QDialog::Rejected);
}

void ScriptedDialogs::open(QDialog *dialog)
{
    auto *box = qobject_cast<QMessageBox *>(dialog);
    boxes << dialog->windowTitle() + QLatin1Char('|') + (box ? box->text() : dialog->objectName());
    if (holdOpenDialogs) {
        // Stored before the callback, so that onHeld can already find it in the list.
        heldDialogs << dialog;
        if (onHeld)
            onHeld(dialog);
        return;
    }
    // Runs after open() has returned; with the dialog as context, the call is dropped if the
    // dialog is deleted first.
    QTimer::singleShot(0, dialog, [this, dialog]() { answer(dialog); });
}

void ScriptedDialogs::answer(QDialog *dialog)
{
    auto *box = qobject_cast<QMessageBox *>(dialog);
    if (!box) {
        dialog->done(dialogAnswer ? dialogAnswer(dialog) : int(QDialog::Rejected));
        return;
    }
    QAbstractButton *button = nullptr;
    if (box->buttons().size() > 1) {
        const int wanted =
            questionAnswers.isEmpty() ? int(QMessageBox::No) : questionAnswers.takeFirst();
        button = box->button(QMessageBox::StandardButton(wanted));
        // The wanted answer names no button of this box. Should there be no escape button either,
        // the first button is taken below.
        if (!button)
            button = box->escapeButton();
    }
    if (!button)
        button = box->buttons().value(0);
    // A click, unlike done(), also sends the button signals the program may listen to.
    if (button)
        button->click();
    else
        box->done(QDialog::Rejected);
}

} // namespace TestSupport
