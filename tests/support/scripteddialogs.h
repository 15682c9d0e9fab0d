#pragma once

#include "shell/dialogs.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace TestSupport {

// Stands in for the program's message boxes and file dialogs while it lives: the constructor
// installs it, the destructor brings back the real dialogs. Every box (about, warning,
// information) is recorded as "title|text"; file dialogs get the prepared answers (empty: the
// user cancelled) and what they were asked is kept.
//
//     TestSupport::ScriptedDialogs dialogs;      // a member of the test object
//     dialogs.saveAnswer = dir.filePath("a.png");
//     ...
//     QCOMPARE(dialogs.boxes, QStringList{"错误提示|..."});
//     QCOMPARE(dialogs.asked.caption, QString("保存图片"));
class ScriptedDialogs : public Dialogs::Responder
{
public:
    struct Question
    {
        QString caption;
        QString dir;
        QString filter;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    // Forgets the boxes, the prepared answers and the last question.
    void reset();

    QStringList boxes;
    QString saveAnswer;
    QString openAnswer;
    QString directoryAnswer;
    // What the last file dialog of any kind was asked (a folder dialog has no filter).
    Question asked;
    // Every file dialog asked since the last reset, oldest first.
    QList<Question> allAsked;
    // Answers to questions (QMessageBox::StandardButton values), used up in order; with
    // none left a question is answered No. Questions are recorded in boxes too.
    QList<int> questionAnswers;
    // Answers a dialog the program built (it may fill the dialog's fields); by default the
    // dialog is rejected. Each is recorded in boxes as "title|objectName".
    std::function<int(QDialog *)> dialogAnswer;
    // Dialogs shown without waiting (open) are answered from the event loop, as a person
    // would answer them: message boxes by pressing the button of the next question answer
    // (a box with one button by pressing it, without using an answer up), other dialogs
    // by dialogAnswer. With holdOpenDialogs they stay unanswered in heldDialogs, for the
    // test to answer or to do something else first.
    bool holdOpenDialogs = false;
    QList<QPointer<QDialog>> heldDialogs;
    // Called with each dialog held, from the event loop the program runs while it waits.
    std::function<void(QDialog *)> onHeld;
    // Answers a dialog as above, now.
    void answer(QDialog *dialog);

    void about(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    void information(QWidget *parent, const QString &title, const QString &text) override;
    QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override;
    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override;
    QString getExistingDirectory(QWidget *parent, const QString &caption,
                                 const QString &dir) override;
    int question(QWidget *parent, const QString &title, const QString &text, int buttons,
                 int defaultButton) override;
    void critical(QWidget *parent, const QString &title, const QString &text) override;
    int exec(QDialog *dialog) override;
    void open(QDialog *dialog) override;
};

} // namespace TestSupport
