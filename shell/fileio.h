#pragma once

#include <QHostInfo>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;
class SignedInRegister;

// The scene's front for local files and desktop facilities. One class, its operations
// split by concern over several source files:
//   fileio.cpp          the object, the data folder and setting.ini
//   fileio_records.cpp  record files, file dialogs and path helpers
//   fileio_address.cpp  server address resolution
//   fileio_desktop.cpp  signed-in register, log-on start, clipboard, encodings, sounds
// All FileIo objects share one parsed copy of each file, so all see the same state.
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

    // Creates the data folder and seeds setting.ini from the administrator's defaults
    // (adminDefaultsPath(), else a setting.ini beside the program as older installations
    // have it) or from the older location in the documents folder.
    void initDataFolder();
    // The administrator's defaults: /etc/lumora/setting.ini, a configuration file of the
    // package. Tests point it elsewhere.
    static QString adminDefaultsPath();
    static void setAdminDefaultsPath(const QString &path);

    // ---- settings -----------------------------------------------------------------
    Q_INVOKABLE QString readIniFile(QString strGroup, QString strKey);
    Q_INVOKABLE void writeIniFile(QString strGroup, QString strKey, QString strValue);

    // ---- records and file helpers ---------------------------------------------------
    // Flag store filecallback.log, group FILECALLBACK: true exactly for the value "1".
    Q_INVOKABLE bool readCallBackIniFile(QString strKey);
    Q_INVOKABLE bool writeCallBackIniFile(QString strKey, QString vle = QStringLiteral("0"));
    // Send records: key send time + file name, value the local path.
    Q_INVOKABLE void writeiniSendfilenotes(QString strfilepath, QString strfilename,
                                           QString strSendTime);
    Q_INVOKABLE QString readiniSendfilenotes(QString strfilename, QString strSendTime);
    // Receive records: key uuid + file name (the send time is not part of it).
    Q_INVOKABLE void writeiniRevfilenotes(QString strfilepath, QString strfilename,
                                          QString strSendTime, QString struuid);
    Q_INVOKABLE QString readiniRevfilenotes(QString strfilename, QString strSendTime,
                                            QString struuid);
    // The last path chosen in a file dialog.
    Q_INVOKABLE void writeinifilepath(QString strfirepath);
    Q_INVOKABLE QString readinifilepath();
    Q_INVOKABLE QString savePicture(QString strPath);
    Q_INVOKABLE QString saveFile(QString strPath, QString strSendtime);
    Q_INVOKABLE bool copyFile(QString strFile, QString strNewFile, QString strNewFilePath);
    Q_INVOKABLE bool findfilepathissame(QString strPath, QString strSendtime, QString struuid);
    Q_INVOKABLE qint64 getfilesize(QString strfirepath);
    Q_INVOKABLE QString strGetFilePath(QString strPath);
    Q_INVOKABLE QString filepathtouppath(QString strfilename);
    Q_INVOKABLE QString findfilepathUseRegExp(QString str);
    Q_INVOKABLE QString removeSubstr(QString Str);
    Q_INVOKABLE bool objTostring(QString str);
    Q_INVOKABLE bool checkcallbackMSG(QString str);

    static QString callbackFilePath();
    static QString sendRecordsFilePath();
    static QString receiveRecordsFilePath();
    // ---- end records ------------------------------------------------------------------

    // ---- server address -------------------------------------------------------------
    // The OA host from group login of setting.ini (dnsip, else the chosen network's address).
    Q_INVOKABLE QString getDNSFromFile();
    // Blocking look-up of that host; the last address found, else the previous result.
    Q_INVOKABLE QString getIPFromDNS();
    Q_INVOKABLE QString getLoginAddress();
    Q_INVOKABLE void setstrDns(QString str);
    // -1 when one of the dotted numbers is 256 or more, else 0.
    Q_INVOKABLE int checkIP(QString strip);

public slots:
    void slot_get_ip(const QHostInfo &host_info);

public:
    // ---- end server address ---------------------------------------------------------

    // ---- desktop services -----------------------------------------------------------
    // The register of users signed in by this user's client processes (see
    // SignedInRegister): "----name" entries as GB2312 text.
    Q_INVOKABLE void exesavesharememory(QString struser);
    Q_INVOKABLE void exequitsharememory(QString struser);
    Q_INVOKABLE QString exereadsharememory();
    Q_INVOKABLE bool findstrusersharememory(QString struser);
    // Start at user log-on (on Linux an XDG autostart entry) and the installed-version mark.
    Q_INVOKABLE void autoRun(bool _bReg);
    Q_INVOKABLE void setVersion(QString versionNum);
    Q_INVOKABLE void getClipboard();
    Q_INVOKABLE void setClipboard(QString str);
    Q_INVOKABLE QString tobase64string(QString password);
    Q_INVOKABLE QString stringfrombase64(QString filepassword);
    // "%XX" becomes the byte XX (0 for a pair that is not hexadecimal); the bytes are read
    // as UTF-8 up to the first zero byte.
    Q_INVOKABLE QString percentEncoding2ByteArray(QString strInput);
    Q_INVOKABLE QString utf8fu(QString str);
    Q_INVOKABLE void warningtone();
    // Music through FFmpeg's player; starting or stopping ends every player this process
    // started, and no other.
    Q_INVOKABLE void playmusic(QString filename);
    Q_INVOKABLE void stopmusic();
    Q_INVOKABLE QString getCurrTime();
    Q_INVOKABLE QString getCurrTimestr();
    Q_INVOKABLE void setwindowAcceptDrops(QWidget *parent);
    Q_INVOKABLE void WriteLogString(QString strlog);
    Q_INVOKABLE void WriteLogint(short intlog);
    Q_INVOKABLE void setInit();

    static QString registerKey();
    // The user's own folder (in the runtime location) with the register's key file and the
    // table that holds its cross-process lock and its liveness records.
    static QString registerRecordFolder();
    // This object's handle on the register, for callers that must tell "not signed in"
    // from "cannot tell".
    SignedInRegister &signedInRegister();
    // ffmpeg/ffplay beside the executable, else ffplay on the PATH; empty when neither.
    static QString musicPlayerProgram();
    // The name of the log-on start entry: the application id of the installed desktop entry.
    static QString autoRunName();
    // The names earlier versions gave the entry; one entry is kept, under the current name.
    static QStringList earlierAutoRunNames();
    // Whether the program starts at log-on, through an entry of the current or an earlier name.
    static bool autoRunEnabled();
    // Rewrites an entry of an earlier name as this program's entry under the current name.
    static void moveEarlierAutoRun();
    // ---- end desktop services -------------------------------------------------------

signals:
    // ---- signals: server address ----
    void sigDomainResolutionOpenfire(QString strOpenfireIp);

    // ---- signals: desktop services ----

    // ---- end signals ----

private:
    // ---- members: server address ----
    QString m_strServerHost;
    QString m_strResolvedAddress;
    QString m_strLoginAddress;

    // ---- members: desktop services ----
    struct DesktopState;
    DesktopState *desktopState();
    DesktopState *m_desktop = nullptr;

    // ---- end members ----
};
