/*
 * Builds a modal-style question in code: three labels stacked over a Yes/No button box. The caller
 * fills the labels through the accessors and reads the answer from the dialog's result code,
 * accepted for Yes and rejected for No.
 */
#include "web/engine/certificateerrordialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

CertificateErrorDialog::CertificateErrorDialog(QWidget *parent)
    : QDialog(parent), m_iconLabel(new QLabel(this)), m_errorLabel(new QLabel(this)),
      m_infoLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("CertificateErrorDialog"));
    resize(370, 141);
    setWindowTitle(QStringLiteral("Dialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // A margin of -1 leaves the top and bottom to the style's default; just the left and right are
    // fixed at 20 pixels.
    layout->setContentsMargins(20, -1, 20, -1);

    m_iconLabel->setObjectName(QStringLiteral("m_iconLabel"));
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_iconLabel->setText(QStringLiteral("Icon"));
    layout->addWidget(m_iconLabel);

    m_errorLabel->setObjectName(QStringLiteral("m_errorLabel"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_errorLabel->setText(QStringLiteral("Error"));
    layout->addWidget(m_errorLabel);

    m_infoLabel->setObjectName(QStringLiteral("m_infoLabel"));
    m_infoLabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    m_infoLabel->setWordWrap(true);
    m_infoLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // The wrapped text needs more height as the dialog gets narrower, so this label may grow but
    // not shrink below its size hint.
    m_infoLabel->setText(QStringLiteral(
        "If you wish so, you may continue with an unverified certificate. Accepting an "
        "unverified certificate mean you may not be connected with the host you tried to "
        "connect to.\n\nDo you wish to override the security check and continue ?   "));
    layout->addWidget(m_infoLabel);

    // Takes up spare height, which keeps the buttons at the bottom edge. The layout owns the
    // spacer.
    layout->addItem(new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    // Yes has an accepting role and No a rejecting one, so the box's two signals cover both
    // buttons.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
