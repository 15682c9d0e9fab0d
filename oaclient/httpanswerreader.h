#pragma once

#include <QByteArray>

// Reads one HTTP/1.1 answer from the bytes a connection delivers, in whatever pieces
// they arrive: the status line and headers (informational 1xx answers are skipped), then
// the body framed by chunked coding, by Content-Length, or by the peer closing the
// connection. No network here, so framing is decided in one testable place.
class HttpAnswerReader
{
public:
    enum State { Reading, Complete, Failed };

    // Takes the next bytes of the connection; bytes after a complete answer are ignored.
    State feed(const QByteArray &data);
    // The peer closed the connection: completes an answer framed by the close, fails any
    // other answer not yet complete.
    State closed();

    State state() const { return m_state; }
    int status() const { return m_status; }
    QByteArray body() const { return m_body; }

private:
    enum Stage { Head, Chunk, ChunkData, ChunkEnd, Trailer, Length, UntilClose };

    void parse();
    bool parseHead(const QByteArray &head);
    // The next line of m_buffer without its line end, or false when none is complete yet.
    bool takeLine(QByteArray *line, int limit);
    void fail();

    State m_state = Reading;
    Stage m_stage = Head;
    int m_status = 0;
    qint64 m_left = 0;
    QByteArray m_buffer;
    QByteArray m_body;
};
