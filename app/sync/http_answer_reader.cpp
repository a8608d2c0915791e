/*
 * Parses one HTTP response from pieces of any size, as a state machine that goes from head to body
 * and ends in complete, malformed or tooLarge. Bytes not yet parsed gather in pending_. The head
 * decides the framing, and the framing decides how the body's end is found. Body bytes then pass
 * through one function that enforces the limit and either hands them to the sink or stores them.
 * The caller feeds bytes in order and reports the connection's close, which is the only end of a
 * body without a declared length.
 */
#include "sync/http_answer_reader.h"

#include <QList>

#include <algorithm>

namespace dovetrail {

namespace {

// A head larger than this is no answer of the service.
constexpr qsizetype maxHeadBytes = 64 * 1024;

}

void HttpAnswerReader::feed(QByteArrayView bytes)
{
    if (state_ != State::head && state_ != State::body)
        return;
    started_ = started_ || !bytes.isEmpty();
    if (readBodyStraight(bytes))
        return;
    pending_.append(bytes);
    if (state_ == State::head)
        readHead();
    // Not an else: the piece that ends the head may carry body bytes too, and a body of length 0
    // is completed here without another feed.
    if (state_ == State::body)
        readBody();
}

bool HttpAnswerReader::keepsConnection() const
{
    return state_ == State::complete && !closes_ && framing_ != Framing::untilClose && pending_.isEmpty();
}

void HttpAnswerReader::closed()
{
    // With the other framings a close in mid-body leaves the state at body, so complete() stays
    // false and the cut-off answer can be told from a whole one.
    if (state_ == State::body && framing_ == Framing::untilClose)
        state_ = State::complete;
}

void HttpAnswerReader::readHead()
{
    while (state_ == State::head) {
        const qsizetype end = pending_.indexOf("\r\n\r\n");
        if (end < 0) {
            if (pending_.size() > maxHeadBytes)
                state_ = State::malformed;
            return;
        }
        // Splitting at the line feed leaves a carriage return at each line's end, which the
        // trimming below removes.
        const QList<QByteArray> lines = pending_.left(end).split('\n');
        pending_.remove(0, end + 4);
        const QList<QByteArray> statusLine = lines.front().trimmed().split(' ');
        bool numeric = false;
        status_ = statusLine.value(1).toInt(&numeric);
        if (!statusLine.front().startsWith("HTTP/1.") || !numeric || status_ < 100 || status_ > 999) {
            state_ = State::malformed;
            return;
        }
        // An informational answer such as 100 has no body, so the loop looks for the next head in
        // what is left of pending_.
        if (status_ < 200)
            continue;
        contentType_.clear();
        framing_ = Framing::untilClose;
        closes_ = !statusLine.front().startsWith("HTTP/1.1");
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-type") {
                contentType_ = value;
            } else if (name == "connection") {
                closes_ = closes_ || value.toLower().contains("close");
            } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
                // Chunked wins over Content-Length in either order: it replaces a length framing
                // set earlier, and a length that comes later is skipped.
                framing_ = Framing::chunked;
            } else if (name == "content-length" && framing_ != Framing::chunked) {
                bool valid = false;
                remaining_ = value.toLongLong(&valid);
                if (!valid || remaining_ < 0) {
                    state_ = State::malformed;
                    return;
                }
                framing_ = Framing::length;
            }
        }
        // These answers have no body whatever their headers say; without this, a 304 with
        // "Content-Length: 500" would wait for 500 bytes that never come.
        if (status_ == 204 || status_ == 304) {
            framing_ = Framing::length;
            remaining_ = 0;
        }
        // A declared length over the limit ends the reading before the sink gets a single piece.
        if (framing_ == Framing::length && remaining_ > bodyLimit_) {
            state_ = State::tooLarge;
            return;
        }
        state_ = State::body;
    }
}

// A body framed by its length or the close, with nothing waiting before it, is taken from the
// bytes as they came, without passing through pending_; whether it was.
bool HttpAnswerReader::readBodyStraight(QByteArrayView bytes)
{
    if (state_ != State::body || !pending_.isEmpty() || framing_ == Framing::chunked)
        return false;
    const qsizetype taken
        = framing_ == Framing::length ? qsizetype(std::min<qint64>(remaining_, bytes.size())) : bytes.size();
    keep(bytes.first(taken));
    if (framing_ == Framing::length) {
        remaining_ -= taken;
        // The state is checked again because keep() may just have set tooLarge, which must not
        // turn into complete.
        if (remaining_ == 0 && state_ == State::body)
            state_ = State::complete;
    }
    // What follows the answer only tells that the connection cannot be used again.
    pending_.append(bytes.sliced(taken));
    return true;
}

void HttpAnswerReader::readBody()
{
    switch (framing_) {
    case Framing::length: {
        const qsizetype taken = qsizetype(std::min<qint64>(remaining_, pending_.size()));
        keep(QByteArrayView(pending_).first(taken));
        remaining_ -= taken;
        pending_.remove(0, taken);
        if (remaining_ == 0 && state_ == State::body)
            state_ = State::complete;
        break;
    }
    case Framing::untilClose:
        keep(pending_);
        pending_.clear();
        break;
    case Framing::chunked:
        while (state_ == State::body && readChunk()) {
        }
        break;
    }
}

// Reads what it can of the next chunk, its size line, or the trailers; false when it needs more.
bool HttpAnswerReader::readChunk()
{
    if (inChunk_) {
        const qsizetype taken = qsizetype(std::min<qint64>(remaining_, pending_.size()));
        keep(QByteArrayView(pending_).first(taken));
        remaining_ -= taken;
        pending_.remove(0, taken);
        // The chunk ends only with its CRLF. Until both bytes are there, inChunk_ stays set with
        // remaining_ at 0, and the next call takes no data and looks again.
        if (remaining_ > 0 || pending_.size() < 2)
            return false;
        if (!pending_.startsWith("\r\n")) {
            state_ = State::malformed;
            return false;
        }
        pending_.remove(0, 2);
        inChunk_ = false;
        return true;
    }
    const qsizetype end = pending_.indexOf("\r\n");
    if (end < 0) {
        if (pending_.size() > maxHeadBytes)
            state_ = State::malformed;
        return false;
    }
    const QByteArray line = pending_.left(end);
    pending_.remove(0, end + 2);
    if (inTrailers_) {
        if (line.isEmpty())
            state_ = State::complete;
        return state_ == State::body;
    }
    bool valid = false;
    // The size is hexadecimal and may be followed by extensions: "1a;x=1" gives 26.
    remaining_ = line.split(';').front().trimmed().toLongLong(&valid, 16);
    if (!valid || remaining_ < 0) {
        state_ = State::malformed;
        return false;
    }
    // For "5", "hello", "0" and an empty line, the 5 opens a chunk, the 0 switches to the trailers
    // and the empty line completes the answer.
    if (remaining_ == 0)
        inTrailers_ = true;
    else
        inChunk_ = true;
    return true;
}

void HttpAnswerReader::keep(QByteArrayView bytes)
{
    // A piece that would pass the limit is dropped whole: with a limit of 10 and 8 bytes taken, 2
    // more fit, but a piece of 3 sets tooLarge. Pieces streamed earlier are already with the sink.
    if (bodyBytes_ + bytes.size() > bodyLimit_) {
        state_ = State::tooLarge;
        return;
    }
    bodyBytes_ += bytes.size();
    if (sink_) {
        if (!bytes.isEmpty())
            sink_(bytes);
    } else {
        body_.append(bytes);
    }
}

}
