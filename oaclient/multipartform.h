#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

// The OA server's multipart upload form, produced on demand: the form fields, then either
// the file part (its content read from disk in chunks) and the "upload" part, or, without a
// file, only the short "upload" tail. size() is the exact body length, known before the
// first byte is read, so the body can be streamed with a correct Content-Length whatever
// the file size, in constant memory. The device is random access so a request can be
// replayed from the start.
class MultipartForm : public QIODevice
{
    Q_OBJECT
public:
    // A form without a file part.
    explicit MultipartForm(QObject *parent = nullptr);
    // A form carrying the file at filePath; the path also goes, exactly as given, into
    // the part's filename.
    explicit MultipartForm(const QString &filePath, QObject *parent = nullptr);
    ~MultipartForm() override;

    static QByteArray boundary();
    // The value of the request's Content-Type header.
    static QByteArray contentType();
    // The whole body of the form without a file.
    static QByteArray bodyWithoutFile();

    bool hasFile() const { return m_withFile; }
    QString filePath() const { return m_filePath; }
    // Length of the file part's content as measured when the device was opened.
    qint64 fileSize() const { return m_fileSize; }
    QByteArray preamble() const { return m_preamble; }
    QByteArray epilogue() const { return m_epilogue; }

    // Opens read-only; with a file, fails when the file cannot be opened for reading
    // (missing, a folder, unreadable). The file stays open until close().
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    void buildParts();

    bool m_withFile = false;
    QString m_filePath;
    QFile m_file;
    qint64 m_fileSize = 0;
    qint64 m_pos = 0;
    QByteArray m_preamble;
    QByteArray m_epilogue;
};
