#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// The scene's front for local files and desktop facilities. One class, its operations
// split by concern over several source files:
//   fileio.cpp          the object, the data folder and setting.ini
//   fileio_records.cpp  record files, file dialogs and path helpers
//   fileio_address.cpp  server address resolution
//   fileio_desktop.cpp  signed-in register, log-on start, clipboard, encodings, sounds
// Every operation opens its file anew, so all FileIo objects see the same state.
class FileIo : public QObject
{
    Q_OBJECT
public:
    explicit FileIo(QObject *parent = nullptr);
    ~FileIo() override;

    // Documents location, data folder (documents + "/lumora_kvt") and the settings file.
    static QString documentsLocation();
    static QString dataFolder();
    static QString settingsFilePath();
    // savepath of group openfiledialog when set, else the documents location.
    static QString fileRoot();

    // Creates the data folder and seeds setting.ini from the older locations.
    void initDataFolder();

    // ---- settings -----------------------------------------------------------------
    Q_INVOKABLE QString readIniFile(QString strGroup, QString strKey);
    Q_INVOKABLE void writeIniFile(QString strGroup, QString strKey, QString strValue);

    // ---- records and file helpers ---------------------------------------------------

    // ---- end records ------------------------------------------------------------------

    // ---- server address -------------------------------------------------------------

    // ---- end server address ---------------------------------------------------------

    // ---- desktop services -----------------------------------------------------------

    // ---- end desktop services -------------------------------------------------------

signals:
    // ---- signals: server address ----

    // ---- signals: desktop services ----

    // ---- end signals ----

private:
    // ---- members: server address ----

    // ---- members: desktop services ----

    // ---- end members ----
};
