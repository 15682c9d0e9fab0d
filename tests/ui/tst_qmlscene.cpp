// The scene's components under Qt Quick Test, with the types the program registers.
#include "ui/chatrow.h"

#include <QtQuickTest>

class SceneTypes : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { ChatRow::registerForQml(); }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qmlscene, SceneTypes)

#include "tst_qmlscene.moc"
