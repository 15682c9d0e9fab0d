/*
 * Builds a login form in code: an icon and a message on top, two captioned input fields, and an
 * OK/Cancel box. The caller sets the message through infoLabel() and, once the dialog is accepted,
 * reads the fields through userNameEdit() and passwordEdit().
 */
#include "web/engine/passworddialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

PasswordDialog::PasswordDialog(QWidget *parent)
    : QDialog(parent), m_iconLabel(new QLabel(this)), m_infoLabel(new QLabel(this)),
      m_userNameLineEdit(new QLineEdit(this)), m_passwordLineEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("PasswordDialog"));
    resize(399, 148);
    setWindowTitle(QStringLiteral("Authentication Required"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    m_iconLabel->setObjectName(QStringLiteral("m_iconLabel"));
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_iconLabel->setText(QStringLiteral("Icon"));
    grid->addWidget(m_iconLabel, 0, 0);

    m_infoLabel->setObjectName(QStringLiteral("m_infoLabel"));
    // Lets a long message break into lines instead of widening the dialog.
    m_infoLabel->setWordWrap(true);
    m_infoLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_infoLabel->setText(QStringLiteral("Info"));
    grid->addWidget(m_infoLabel, 0, 1);

    auto *userLabel = new QLabel(QStringLiteral("Username:"), this);
    userLabel->setObjectName(QStringLiteral("userLabel"));
    grid->addWidget(userLabel, 1, 0);
    m_userNameLineEdit->setObjectName(QStringLiteral("m_userNameLineEdit"));
    grid->addWidget(m_userNameLineEdit, 1, 1);

    auto *passwordLabel = new QLabel(QStringLiteral("Password:"), this);
    passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    grid->addWidget(passwordLabel, 2, 0);
    m_passwordLineEdit->setObjectName(QStringLiteral("m_passwordLineEdit"));
    // Masks the characters on screen; text() still returns what was typed.
    m_passwordLineEdit->setEchoMode(QLineEdit::Password);
    grid->addWidget(m_passwordLineEdit, 2, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    // OK closes the dialog with the accepted result even if a field is empty, so a caller that
    // needs both values has to test them.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Spans both columns, so the buttons do not widen the caption column.
    grid->addWidget(buttons, 3, 0, 1, 2);
}
