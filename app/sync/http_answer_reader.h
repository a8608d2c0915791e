#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace dovetrail {

// Reads one HTTP/1.1 response as its bytes arrive: the status line and headers (informational
// answers skipped), then a body of Content-Length bytes, in chunks, or up to the connection's
// close. The body is kept only up to a limit.
class HttpAnswerReader {
public:
    enum class State { head, body, complete, malformed, tooLarge };

    explicit HttpAnswerReader(qint64 bodyLimit) : bodyLimit_(bodyLimit) {}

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
    QByteArray takeBody() { return std::move(body_); }

private:
    enum class Framing { length, chunked, untilClose };

    void readHead();
    void readBody();
    bool readChunk();
    void keep(QByteArrayView bytes);

    qint64 bodyLimit_;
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
