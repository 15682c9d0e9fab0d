#pragma once

#include <QString>

#include <mutex>

namespace Platform {

// A file written under a temporary name in a folder and put in place under its own name
// only when complete, so a reader never sees it half written and an interrupted write
// leaves the old file as it was. Nothing is ever written through a link: the temporary
// file is created new (never opened when something is already there), and putting it in
// place replaces the entry of the name, whatever it is, without following it. The folder
// is opened once and every name is taken inside that open folder, so the folder cannot be
// swapped for another one in between. One thread may write while another later commits.
class StagedFile
{
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // Opens the folder (refusing a link in its place when bFolderLinkAllowed is false) and
    // creates the temporary file there for the one-component name. False, with the reason
    // in *error, when either fails.
    bool open(const QString &strFolder, const QString &strName, bool bFolderLinkAllowed,
              QString *error);
    // As above in a folder already open (a copy of the descriptor is kept; the caller keeps
    // its own).
    bool open(int iFolder, const QString &strName, QString *error);
    bool isOpen() const { return m_fd >= 0; }
    // Appends the bytes; false when they could not all be written.
    bool write(const char *data, qint64 size);
    qint64 written() const;
    // Puts the file in place under its name; false (and the temporary file removed) when
    // it could not be completed.
    bool commit();
    // Removes the temporary file; nothing else is touched, unless bRemoveEntry is true: then
    // the entry of the file's own name in the folder goes too (the entry itself, never what
    // a link there points to).
    void discard(bool bRemoveEntry = false);

    // Whether the folder holds an entry of that name: a file, a folder or a link, even one
    // whose target is missing.
    static bool entryExists(const QString &strPath);
    static bool entryExistsIn(int iFolder, const QString &strName);
    // Whether the path is a folder itself, not a link to one.
    static bool isRealFolder(const QString &strPath);

    // Removes from the open folder the temporary files that writers which ended half-way
    // left (a killed program, a machine that went down): files of this user with the
    // names this class gives, that no writer holds (each writer keeps its temporary file
    // locked while it runs) and that nothing has written to for iMinAgeSecs. Returns how
    // many went.
    static int removeLeftovers(int iFolderFd, qint64 iMinAgeSecs);
    // Whether the name is one this class gives its temporary files.
    static bool isTemporaryName(const QByteArray &name);

private:
    void closeAll();
    void discardLocked(bool bRemoveEntry = false);
    bool createTemporary(QString *error);

    mutable std::mutex m_mutex;
    int m_folder = -1;
    int m_fd = -1;
    qint64 m_written = 0;
    QByteArray m_name;
    QByteArray m_tempName;
};

} // namespace Platform
