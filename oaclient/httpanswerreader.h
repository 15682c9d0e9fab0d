#pragma once

#include <QByteArray>

#include <functional>

// Reads one HTTP/1.1 answer from the bytes a connection delivers, in whatever pieces
// they arrive: the status line and headers (informational 1xx answers are skipped), then
// the body framed by chunked coding, by Content-Length, or by the peer closing the
// connection. No network here, so framing is decided in one testable place.
//
// The answer's head, informational answers before it included, may take at most
// headLimit() bytes, so a flood of header lines costs a bounded amount of work.
class HttpAnswerReader
{
public:
    enum State { Reading, Complete, Failed };
    // Why an answer failed.
    enum Failure { NoFailure, Malformed, HeadTooLarge, BodyTooLarge, Cut, SinkRefused };

    static int headLimit();

    // Receives the body's bytes as they arrive instead of keeping them; returning false
    // fails the answer (the bytes could not be stored).
    using BodySink = std::function<bool(const char *data, qint64 size)>;

    // An answer whose body would grow past the limit fails (a negative limit: none).
    void setBodyLimit(qint64 limit) { m_limit = limit; }
    void setBodySink(const BodySink &sink) { m_sink = sink; }

    // Takes the next bytes of the connection; bytes after a complete answer are ignored.
    State feed(const QByteArray &data);
    State feed(const char *data, qint64 size);
    // The peer closed the connection: completes an answer framed by the close, fails any
    // other answer not yet complete.
    State closed();

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    int status() const { return m_status; }
    QByteArray body() const { return m_body; }
    // Body bytes received so far, whether kept or handed to the sink.
    qint64 bodySize() const { return m_bodySize; }
    // The announced body length, -1 when the answer announced none.
    qint64 contentLength() const { return m_contentLength; }
    // The value of the answer's Location header, empty when it has none.
    QByteArray location() const { return m_location; }

private:
    enum Stage { Head, Chunk, ChunkData, ChunkEnd, Trailer, Length, UntilClose };

    void parse();
    bool parseHead(const QByteArray &head);
    // The next line of m_buffer without its line end, or false when none is complete yet.
    bool takeLine(QByteArray *line, int limit);
    void fail(Failure why);
    // Takes body bytes: to the sink or into the body, within the limit.
    bool takeBody(const char *data, qint64 size);

    State m_state = Reading;
    Failure m_failure = NoFailure;
    // Head bytes taken so far, informational answers included.
    qint64 m_headBytes = 0;
    Stage m_stage = Head;
    int m_status = 0;
    qint64 m_left = 0;
    qint64 m_limit = -1;
    qint64 m_bodySize = 0;
    qint64 m_contentLength = -1;
    BodySink m_sink;
    QByteArray m_buffer;
    QByteArray m_body;
    QByteArray m_location;
};
