/*
 * Checks that MultipartForm, read as a QIODevice, yields exactly the bytes of an upload body
 * written out by hand here. The helpers build the expected body around a file's content, and the
 * tests compare it with size(), with reads of various lengths and with reads after a seek. Other
 * cases cover a form without a file, paths that cannot be opened and a file too long for a 32-bit
 * length.
 */
#include "oaclient/multipartform.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Has to match the boundary MultipartForm uses. In the body each delimiter puts two more dashes in
// front of it, and the closing one adds two behind.
const QByteArray kB = "--------------------------------------adf70as00sd0fsf";

QByteArray fieldsBytes()
{
    return "--" + kB + "\r\nContent-Disposition: form-data; name=\"DEST_UID\"\r\n\r\n1\r\n" + "--" +
           kB + "\r\nContent-Disposition: form-data; name=\"DURATION\"\r\n\r\n0\r\n" + "--" + kB +
           "\r\nContent-Disposition: form-data; name=\"UPLOAD_MODE\"\r\n\r\n0\r\n";
}

// The file name field carries the whole path in UTF-8, not just the last part. With empty content
// the result is the bare frame, which largeSparseFileLength() uses to work out a length.
QByteArray expectedWithFile(const QString &path, const QByteArray &content)
{
    return fieldsBytes() + "--" + kB +
           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + path.toUtf8() +
           "\"\r\nContent-Type: multipart/form-data\r\n\r\n" + content + "\r\n--" + kB +
           "\r\nContent-Disposition: form-data; name=\"upload\"\r\n\r\n1\r\n--" + kB + "--\r\n";
}

// Small chunks make reads begin and end inside the form fields, the file and the closing part. The
// loop stops at the end and on an error alike; after an error the result is too short and the
// caller's comparison fails.
QByteArray readAllInChunks(QIODevice &device, int chunk)
{
    QByteArray out;
    QByteArray buffer(chunk, '\0');
    for (;;) {
        const qint64 got = device.read(buffer.data(), chunk);
        if (got <= 0)
            break;
        out.append(buffer.constData(), int(got));
    }
    return out;
}

} // namespace

class TestMultipartForm : public QObject
{
    Q_OBJECT
private slots:
    void bodyWithFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("chunk");
        // The content holds a line break and two dashes, like the start of a delimiter, and must
        // still pass through unchanged.
        QTest::newRow("small") << QByteArray("hello\r\n--world") << "a.txt" << 4096;
        QTest::newRow("empty file") << QByteArray() << "empty.bin" << 7;
        // 100003 bytes do not divide evenly by 333, so the reads do not line up with the file's
        // length.
        QTest::newRow("odd chunks") << QByteArray(100000, 'x') + "end"
                                    << "big.dat" << 333;
        // The explicit length 3 is needed because the literal starts with a zero byte and would
        // otherwise count as empty. Reading one byte at a time crosses every seam in the body.
        QTest::newRow("chinese name")
            << QByteArray("\x00\x01\xff", 3) << QString::fromUtf8("报告 1.txt") << 1;
    }
    void bodyWithFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(int, chunk);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        MultipartForm form(path);
        QVERIFY(form.open(QIODevice::ReadOnly));
        const QByteArray expected = expectedWithFile(path, content);
        QCOMPARE(form.size(), qint64(expected.size()));
        QCOMPARE(readAllInChunks(form, chunk), expected);
        QVERIFY(form.atEnd());

        // Rewinding after the end must also take the file back to its start, or the second read
        // would lack its content.
        QVERIFY(form.reset());
        QCOMPARE(form.readAll(), expected);
        // The last 20 bytes lie within the closing boundary, so this seek has to skip the file
        // altogether.
        QVERIFY(form.seek(expected.size() - 20));
        QCOMPARE(form.readAll(), expected.right(20));
    }
    void bodyWithoutFile()
    {
        const QByteArray expected =
            fieldsBytes() + "--" + kB +
            "\r\nContent-Type: multipart/form-data\r\n\r\n"
            "Content-Disposition: form-data; name=\"upload\"\r\n\r\n1\r\n--" +
            kB + "--\r\n";
        // The static body and the one read from a form without a path must be the same bytes.
        QCOMPARE(MultipartForm::bodyWithoutFile(), expected);
        MultipartForm form;
        QVERIFY(form.open(QIODevice::ReadOnly));
        QCOMPARE(form.size(), qint64(expected.size()));
        QCOMPARE(readAllInChunks(form, 5), expected);
        QCOMPARE(MultipartForm::contentType(), "multipart/form-data; boundary=" + kB);
    }
    void unopenableFile_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing") << "nothing-here.txt";
        // An empty name stands for the temporary folder itself, which exists but cannot be read as
        // a file.
        QTest::newRow("folder") << "";
    }
    void unopenableFile()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        MultipartForm form(relative.isEmpty() ? dir.path() : dir.filePath(relative));
        QVERIFY(!form.open(QIODevice::ReadOnly));
    }
    void largeSparseFileLength()
    {
        // Over 2 GiB: the length must not wrap and reading the tail needs no whole copy.
        QTemporaryDir dir;
        const QString path = dir.filePath("sparse.bin");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 2147483648 + 12345 = 2147495993, beyond the 2147483647 that a signed 32-bit number can
        // hold.
        const qint64 size = (qint64(1) << 31) + 12345;
        // Extends the file without writing the data out; the added range reads back as zeros.
        QVERIFY(file.resize(size));
        file.close();

        MultipartForm form(path);
        QVERIFY(form.open(QIODevice::ReadOnly));
        // The frame without content plus the file's size gives the expected length, so the huge
        // body is never built in memory.
        const QByteArray empty = expectedWithFile(path, QByteArray());
        QCOMPARE(form.size(), qint64(empty.size()) + size);
        const QByteArray tail =
            "\r\n--" + kB + "\r\nContent-Disposition: form-data; name=\"upload\"\r\n\r\n1\r\n--" +
            kB + "--\r\n";
        // Starts three bytes before the file ends, so a single read runs from its last zeros into
        // the closing part.
        QVERIFY(form.seek(form.size() - tail.size() - 3));
        QCOMPARE(form.readAll(), QByteArray(3, '\0') + tail);
    }
};

QTEST_GUILESS_MAIN(TestMultipartForm)
#include "tst_multipartform.moc"
