#pragma once

#include <QDialog>

class QLabel;

// Asks whether to go on with a certificate that does not verify.
class CertificateErrorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CertificateErrorDialog(QWidget *parent = nullptr);

    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QLabel *infoLabel() const { return m_infoLabel; }

private:
    QLabel *m_iconLabel;
    QLabel *m_errorLabel;
    QLabel *m_infoLabel;
};
