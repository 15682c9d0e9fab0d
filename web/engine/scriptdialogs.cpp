#include "web/engine/scriptdialogs.h"

#include "platform/webengineapi.h"
#include "web/engine/enginecontext.h"
#include "web/rules/sessiontext.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace ScriptDialogs {

namespace {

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
    box.setTextFormat(Qt::PlainText);
    run(&box);
}

bool confirm(QWebEnginePage *page, const QString &message)
{
    QMessageBox box(QMessageBox::Information, title(QStringLiteral("Confirm"), page), message,
                    QMessageBox::Ok | QMessageBox::Cancel, parentOf(page));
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
    dialog.setTextValue(defaultValue);
    if (run(&dialog) != QDialog::Accepted)
        return false;
    if (result)
        *result = dialog.textValue();
    return true;
}

} // namespace ScriptDialogs
