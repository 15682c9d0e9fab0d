#pragma once

#include <QFile>
#include <QIODevice>

// A read-only device over one stretch of a file (the samples of a WAV file), read from
// the disk as it is consumed, so a file of any length costs no more memory than a read.
class FileSection : public QIODevice
{
    Q_OBJECT
public:
    FileSection(const QString &strPath, qint64 offset, qint64 length, QObject *parent = nullptr);

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QFile m_file;
    qint64 m_offset;
    qint64 m_length;
};
