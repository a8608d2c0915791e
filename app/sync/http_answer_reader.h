#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace dovetrail {

// Reads one HTTP/1.1 response as its bytes arrive: the status line and headers (informational
// answers skipped), then a body of Content-Length bytes, in chunks, or up to the connection's
// close. The body is kept only up to a limit, or streamed: handed on as it arrives, within the
// same limit, so that a body of any size passes through without being gathered here.
class HttpAnswerReader {
public:
    enum class State { head, body, complete, malformed, tooLarge };
    // Told each piece of the body; the view lasts until it returns.
    using BodySink = std::function<void(QByteArrayView piece)>;

    explicit HttpAnswerReader(qint64 bodyLimit, BodySink sink = {}) : bodyLimit_(bodyLimit), sink_(std::move(sink)) {}

    void feed(QByteArrayView bytes);
    // The connection has closed: completes a body that runs up to the close.
    void closed();

    State state() const { return state_; }
    bool complete() const { return state_ == State::complete; }
    int status() const { return status_; }
    const QByteArray& contentType() const { return contentType_; }
    // Some byte of an answer has arrived.
    bool started() const { return started_; }
    // The answer is complete and leaves its connection open for the next request: HTTP/1.1
    // without "Connection: close", its end known from its framing, and nothing after it.
    bool keepsConnection() const;
    // The body kept; empty when it was streamed.
    QByteArray takeBody() { return std::move(body_); }

private:
    enum class Framing { length, chunked, untilClose };

    void readHead();
    bool readBodyStraight(QByteArrayView bytes);
    void readBody();
    bool readChunk();
    void keep(QByteArrayView bytes);

    qint64 bodyLimit_;
    BodySink sink_;
    qint64 bodyBytes_ = 0;
    State state_ = State::head;
    QByteArray pending_;
    int status_ = 0;
    QByteArray contentType_;
    QByteArray body_;
    Framing framing_ = Framing::length;
    qint64 remaining_ = 0;
    bool inChunk_ = false;
    bool inTrailers_ = false;
    bool started_ = false;
    bool closes_ = false;
};

}
