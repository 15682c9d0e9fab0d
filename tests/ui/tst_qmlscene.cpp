// The scene's components under Qt Quick Test, with the types the program registers.
#include "ui/chatrow.h"
#include "ui/signincontroller.h"
#include "ui/transferitem.h"

#include <QtQml>
#include <QtQuickTest>

class SceneTypes : public QObject
{
    Q_OBJECT
public slots:
    // Qt Quick Test calls this slot by name through the meta-object system, before it loads the
    // QML files, so the spelling must stay.
    void applicationAvailable()
    {
        ChatRow::registerForQml();
        // Uncreatable: QML can name the type and its enums, but making one there fails with this
        // text.
        qmlRegisterUncreatableType<SignInController>("Lumora.Models", 1, 0, "SignInController",
                                                     QStringLiteral("the sign-in road"));
        qmlRegisterUncreatableType<TransferItem>("Lumora.Transfers", 1, 0, "TransferItem",
                                                 QStringLiteral("made by the transfer controller"));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qmlscene, SceneTypes)

#include "tst_qmlscene.moc"
