/*
 * Builds each dialog on the stack with the page's window as parent and runs it to its end through
 * the host, so the caller gets the user's answer as a plain return value. Without a host, the
 * dialog's own exec is used.
 */
#include "web/engine/scriptdialogs.h"

#include "platform/webengineapi.h"
#include "web/engine/enginecontext.h"
#include "web/rules/sessiontext.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace ScriptDialogs {

namespace {

// A page without a view gives null, and the dialog then has no parent.
QWidget *parentOf(QWebEnginePage *page)
{
    QWidget *view = page->view();
    return view ? view->window() : nullptr;
}

int run(QDialog *dialog)
{
    WebEngineHost *host = EngineContext::host();
    return host ? host->exec(dialog) : dialog->exec();
}

} // namespace

QString title(const QString &kind, const QWebEnginePage *page)
{
    return QStringLiteral("Javascript %1 - %2").arg(kind, SessionText::cut(page->url().toString()));
}

void alert(QWebEnginePage *page, const QString &message)
{
    QMessageBox box(QMessageBox::Information, title(QStringLiteral("Alert"), page), message,
                    QMessageBox::Ok, parentOf(page));
    // By default the box guesses whether a text is rich; this shows "<b>hi</b>" with its tags.
    box.setTextFormat(Qt::PlainText);
    run(&box);
}

bool confirm(QWebEnginePage *page, const QString &message)
{
    QMessageBox box(QMessageBox::Information, title(QStringLiteral("Confirm"), page), message,
                    QMessageBox::Ok | QMessageBox::Cancel, parentOf(page));
    // Either sign of the Ok button counts, so the answer also holds if the host's exec returns
    // some other code. Cancel and Escape give false.
    box.setTextFormat(Qt::PlainText);
    // QMessageBox::exec answers with the button pressed.
    return run(&box) == QMessageBox::Ok || box.clickedButton() == box.button(QMessageBox::Ok);
}

bool prompt(QWebEnginePage *page, const QString &message, const QString &defaultValue,
            QString *result)
{
    QInputDialog dialog(parentOf(page));
    dialog.setWindowTitle(title(QStringLiteral("Prompt"), page));
    dialog.setLabelText(message);
    // A page's text is shown as it is, never read as markup.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(defaultValue);
    // Cancelled, *result stays untouched. An empty text that was accepted still returns true, so
    // callers can tell the two apart.
    if (run(&dialog) != QDialog::Accepted)
        return false;
    if (result)
        *result = dialog.textValue();
    return true;
}

} // namespace ScriptDialogs
