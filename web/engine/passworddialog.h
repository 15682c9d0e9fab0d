#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// Asks for a user name and password for a site or proxy.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget *parent = nullptr);

    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *infoLabel() const { return m_infoLabel; }
    QLineEdit *userNameEdit() const { return m_userNameLineEdit; }
    QLineEdit *passwordEdit() const { return m_passwordLineEdit; }

private:
    QLabel *m_iconLabel;
    QLabel *m_infoLabel;
    QLineEdit *m_userNameLineEdit;
    QLineEdit *m_passwordLineEdit;
};
