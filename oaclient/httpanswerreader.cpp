/*
 * Turns the bytes of one connection into a status, a few header values and a body. feed() passes
 * body bytes straight to takeBody() when nothing is buffered, and otherwise appends them to
 * m_buffer and lets parse() step through the stages until it needs more input or the state leaves
 * Reading. parseHead() chooses the stage that frames the body. Limit and sink are consulted as
 * bytes arrive, so they belong before the first feed(). One object reads one answer, since nothing
 * resets it.
 */
#include "oaclient/httpanswerreader.h"

#include <QList>

namespace {

// Longest status line and header block, and longest chunk-size or trailer line, accepted.
const int kHeadLimit = 64 * 1024;
const int kLineLimit = 4096;

// Accepts digits only, so a sign or an inner space is refused. Eighteen digits stay below the
// qint64 maximum of about 9.2e18, so the conversion cannot overflow. *value is left untouched on
// failure.
bool parseDecimal(const QByteArray &text, qint64 *value)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    *value = text.toLongLong();
    return true;
}

} // namespace

int HttpAnswerReader::headLimit()
{
    return kHeadLimit;
}

HttpAnswerReader::State HttpAnswerReader::feed(const QByteArray &data)
{
    return feed(data.constData(), data.size());
}

HttpAnswerReader::State HttpAnswerReader::feed(const char *data, qint64 size)
{
    if (m_state != Reading)
        return m_state;
    // Body bytes that arrive with nothing waiting before them go on without a copy.
    if (m_buffer.isEmpty() && m_state == Reading &&
        (m_stage == Length || m_stage == ChunkData || m_stage == UntilClose)) {
        // With m_left at 10 and 15 bytes arriving, 10 go to the body. In Length that completes the
        // answer and the other 5 are dropped; in ChunkData the other 5 are buffered below, where
        // parse() looks for the line end that closes the chunk.
        const qint64 take = m_stage == UntilClose ? size : qMin(m_left, size);
        if (!takeBody(data, take))
            return m_state;
        data += take;
        size -= take;
        if (m_stage != UntilClose) {
            m_left -= take;
            if (m_left == 0) {
                if (m_stage == Length)
                    m_state = Complete;
                else
                    m_stage = ChunkEnd;
            }
        }
        if (size == 0 || m_state != Reading)
            return m_state;
    }
    m_buffer.append(data, int(size));
    parse();
    return m_state;
}

bool HttpAnswerReader::takeBody(const char *data, qint64 size)
{
    if (size <= 0)
        return true;
    // A piece that would cross the limit is refused whole: with a limit of 100 and 90 bytes taken,
    // 10 more pass, while 11 fail and none of them is delivered.
    if (m_limit >= 0 && m_bodySize + size > m_limit) {
        fail(BodyTooLarge);
        return false;
    }
    m_bodySize += size;
    if (m_sink) {
        if (m_sink(data, size))
            return true;
        fail(SinkRefused);
        return false;
    }
    m_body.append(data, int(size));
    return true;
}

HttpAnswerReader::State HttpAnswerReader::closed()
{
    if (m_state != Reading)
        return m_state;
    // Only this framing treats the close as the end of the body; in every other unfinished stage
    // it means bytes are still owed.
    if (m_stage == UntilClose) {
        const bool taken = takeBody(m_buffer.constData(), m_buffer.size());
        m_buffer.clear();
        if (taken)
            m_state = Complete;
    } else {
        fail(Cut);
    }
    return m_state;
}

void HttpAnswerReader::fail(Failure why)
{
    // Body bytes already taken stay in m_body or with the sink, so a caller must look at state()
    // before using them. Clearing m_buffer also invalidates pointers into it, which is why callers
    // return right after a failure.
    m_state = Failed;
    m_failure = why;
    m_buffer.clear();
}

bool HttpAnswerReader::takeLine(QByteArray *line, int limit)
{
    const int end = m_buffer.indexOf('\n');
    if (end < 0) {
        // False means either "wait for more bytes" or "failed". Callers return in both cases and
        // the state tells them apart; this check keeps a line that never ends from growing the
        // buffer.
        if (m_buffer.size() > limit)
            fail(Malformed);
        return false;
    }
    if (end > limit) {
        fail(Malformed);
        return false;
    }
    *line = m_buffer.left(end > 0 && m_buffer.at(end - 1) == '\r' ? end - 1 : end);
    m_buffer.remove(0, end + 1);
    return true;
}

bool HttpAnswerReader::parseHead(const QByteArray &head)
{
    // Splitting at '\n' and trimming each line handles both CRLF and bare LF ends. The reason
    // phrase is optional: "HTTP/1.1 200" already gives the two words needed.
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray statusLine = lines.first().trimmed();
    const QList<QByteArray> words = statusLine.split(' ');
    qint64 status = 0;
    if (words.size() < 2 || (words.at(0) != "HTTP/1.0" && words.at(0) != "HTTP/1.1") ||
        words.at(1).size() != 3 || !parseDecimal(words.at(1), &status))
        return false;
    m_status = int(status);

    bool chunked = false;
    bool hasLength = false;
    qint64 length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding") {
            // Only the last coding decides the framing: "gzip, chunked" counts as chunked,
            // "chunked, gzip" does not.
            chunked = value.toLower().split(',').last().trimmed() == "chunked";
        } else if (name == "content-length") {
            qint64 parsed = 0;
            // Repeated lengths must agree: 5 and 5 pass, 5 and 6 make the head malformed, because
            // the end of the body would be ambiguous.
            if (!parseDecimal(value, &parsed) || (hasLength && parsed != length))
                return false;
            hasLength = true;
            length = parsed;
        } else if (name == "location") {
            m_location = value;
        }
    }

    // The order matters. An informational answer returns to Head for the next one, 204 and 304 end
    // here whatever length they announce, and chunked coding wins over Content-Length.
    if (m_status >= 100 && m_status < 200) {
        m_stage = Head;
    } else if (m_status == 204 || m_status == 304) {
        m_state = Complete;
    } else if (chunked) {
        m_stage = Chunk;
    } else if (hasLength) {
        if (m_limit >= 0 && length > m_limit) {
            fail(BodyTooLarge);
            return false;
        }
        m_contentLength = length;
        m_stage = Length;
        m_left = length;
        // No body byte will follow to trigger completion later, so an empty body completes at
        // once.
        if (length == 0)
            m_state = Complete;
    } else {
        m_stage = UntilClose;
    }
    return true;
}

void HttpAnswerReader::parse()
{
    while (m_state == Reading) {
        switch (m_stage) {
        case Head: {
            int end = m_buffer.indexOf("\r\n\r\n");
            int skip = 4;
            const int bare = m_buffer.indexOf("\n\n");
            // The earlier blank line ends the head. If "\n\n" is at 40 and "\r\n\r\n" at 90, the
            // second belongs to the body, so 40 is used with 2 bytes skipped.
            if (bare >= 0 && (end < 0 || bare < end)) {
                end = bare;
                skip = 2;
            }
            // Every head counts, so endless informational answers end too.
            if (end < 0) {
                if (m_headBytes + m_buffer.size() > kHeadLimit)
                    fail(HeadTooLarge);
                return;
            }
            m_headBytes += end + skip;
            if (m_headBytes > kHeadLimit) {
                fail(HeadTooLarge);
                return;
            }
            const QByteArray head = m_buffer.left(end);
            m_buffer.remove(0, end + skip);
            // parseHead() may have failed already with BodyTooLarge; the state check keeps that
            // cause from being overwritten by Malformed.
            if (!parseHead(head) && m_state == Reading)
                fail(Malformed);
            break;
        }
        case Chunk: {
            QByteArray line;
            if (!takeLine(&line, kLineLimit))
                return;
            const QByteArray size = line.split(';').first().trimmed();
            bool ok = false;
            // The size is hexadecimal and anything after ';' is ignored: "1A;x=y" gives 26.
            // Fifteen hex digits fit a qint64; a longer or empty size leaves ok false and fails
            // below.
            m_left = size.size() <= 15 ? size.toLongLong(&ok, 16) : 0;
            if (!ok || m_left < 0 || size.startsWith('-') || size.startsWith('+')) {
                fail(Malformed);
                return;
            }
            // A chunk that could never fit within the limit ends the answer before its bytes.
            if (m_limit >= 0 && m_left > m_limit - m_bodySize) {
                fail(BodyTooLarge);
                return;
            }
            // A chunk of size 0 carries no data and announces the trailer lines.
            m_stage = m_left == 0 ? Trailer : ChunkData;
            break;
        }
        case ChunkData:
        case Length: {
            if (m_buffer.isEmpty())
                return;
            const int take = int(qMin<qint64>(m_left, m_buffer.size()));
            if (!takeBody(m_buffer.constData(), take))
                return;
            m_buffer.remove(0, take);
            m_left -= take;
            if (m_left > 0)
                return;
            if (m_stage == Length)
                m_state = Complete;
            else
                m_stage = ChunkEnd;
            break;
        }
        case ChunkEnd: {
            QByteArray line;
            // Chunk data must be followed by an empty line; the limit of 2 leaves room for its
            // line end only, so surplus data is caught early.
            if (!takeLine(&line, 2))
                return;
            if (!line.isEmpty())
                fail(Malformed);
            else
                m_stage = Chunk;
            break;
        }
        case Trailer: {
            QByteArray line;
            if (!takeLine(&line, kLineLimit))
                return;
            // Trailer lines draw on the same budget as the heads, so many short ones cannot go on
            // without end. The 2 stands for the line end that takeLine() removed.
            m_headBytes += line.size() + 2;
            if (m_headBytes > kHeadLimit)
                fail(HeadTooLarge);
            else if (line.isEmpty())
                m_state = Complete;
            break;
        }
        case UntilClose:
            if (takeBody(m_buffer.constData(), m_buffer.size()))
                m_buffer.clear();
            return;
        }
    }
}
