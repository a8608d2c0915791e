/*
 * Feeds HTTP answers to HttpAnswerReader and checks the state it ends in, the status and body it
 * read, and whether the connection may carry another request. Bytes go in through feed, and closed
 * tells the reader that the connection has ended, which completes some answers and leaves others
 * cut short. The body either stays in the reader for takeBody or goes piece by piece to a sink
 * given at construction. One table covers framing and limits, the other the reuse of the
 * connection.
 */
#include "sync/http_answer_reader.h"

#include <gtest/gtest.h>

#include <tuple>

namespace dovetrail {
namespace {

using State = HttpAnswerReader::State;

// One answer and what the reader must make of it. For an answer cut short, body is the part that
// had arrived, as with "ab" out of an announced five bytes.
struct AnswerCase {
    std::string name;
    QByteArray bytes;
    bool closedAfter;
    State state;
    int status;
    QByteArray body;
};

// Each answer is read whole and a byte at a time, since the connection may cut it anywhere, with
// its body kept and streamed.
TEST(HttpAnswerReader, FramingsTruncationsAndLimits)
{
    // Chunk sizes are hexadecimal: 3 brings abc and A brings ten digits, 13 bytes together, while
    // the extension after the semicolon and the trailer T stay out of the body. The 100 answer is
    // passed over, so the status is the 413 that follows it.
    const std::vector<AnswerCase> cases{
        {"length", "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}", false,
         State::complete, 201, "{}"},
        {"chunked with an extension and trailers",
         "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n3;x=1\r\nabc\r\nA\r\n0123456789\r\n0\r\nT: 1\r\n\r\n",
         false, State::complete, 200, "abc0123456789"},
        {"informational answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 413 Too Large\r\nContent-Length: 1\r\n\r\nx",
         false, State::complete, 413, "x"},
        {"up to the close", "HTTP/1.0 200 OK\r\n\r\nbody", true, State::complete, 200, "body"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, State::complete, 204, ""},
        {"length cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab", true, State::body, 200, "ab"},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true, State::body, 200, "ab"},
        {"head cut short", "HTTP/1.1 200 OK\r\nContent-Le", true, State::head, 0, ""},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, State::malformed, 0, ""},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, State::malformed, 200,
         ""},
        {"announced past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 21\r\n\r\n", false, State::tooLarge, 200, ""},
        {"chunks past the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nC\r\n123456789012\r\nC\r\n123456789012\r\n",
         false, State::tooLarge, 200, ""},
    };
    for (const AnswerCase& answer : cases) {
      for (const bool streamed : {false, true}) {
        for (const bool bytewise : {false, true}) {
            SCOPED_TRACE(answer.name + (bytewise ? " a byte at a time" : "") + (streamed ? ", streamed" : ""));
            QByteArray handedOn;
            // The limit is 20 body bytes. An announced length of 21 fails at the head, before any
            // body arrives; two chunks of C, 12 bytes each, pass it together with 24.
            HttpAnswerReader reader(20, streamed ? HttpAnswerReader::BodySink([&](QByteArrayView piece) {
                EXPECT_FALSE(piece.isEmpty());
                handedOn += piece;
            })
                                                 : HttpAnswerReader::BodySink());
            if (bytewise) {
                // The view points at the loop's own byte and ends with the call, so the reader has
                // to copy whatever it needs later.
                for (const char byte : answer.bytes)
                    reader.feed(QByteArrayView(&byte, 1));
            } else {
                reader.feed(answer.bytes);
            }
            // The close completes a body without a length, but a body still short of its announced
            // length stays in the body state.
            if (answer.closedAfter)
                reader.closed();
            EXPECT_EQ(reader.state(), answer.state);
            // In the remaining states only the state itself is compared.
            if (answer.state == State::complete || answer.state == State::body) {
                EXPECT_EQ(reader.status(), answer.status);
                // With a sink the pieces joined together must equal the body, and the reader must
                // have kept nothing for itself.
                EXPECT_EQ(streamed ? handedOn : reader.takeBody(), answer.body);
                EXPECT_TRUE(!streamed || reader.takeBody().isEmpty());
            }
        }
      }
    }
    // A body that runs straight from the bytes as they come still ends at its length: what follows
    // is no part of it, and leaves the connection unusable.
    QByteArray straight;
    HttpAnswerReader following(20, [&](QByteArrayView piece) { straight += piece; });
    following.feed("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab");
    // Two of the four bytes came with the head. This piece brings the other two, and the eight
    // bytes after them must not get to the sink.
    following.feed("cdHTTP/1.1");
    EXPECT_TRUE(following.complete());
    EXPECT_EQ(straight, "abcd");
    EXPECT_FALSE(following.keepsConnection());

    // The type is kept with its charset parameter, and the length of 0 means that no body follows.
    HttpAnswerReader typed(10);
    typed.feed("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(typed.contentType(), "text/html; charset=utf-8");
}

// A connection is used again only after an answer whose end its framing showed and which did not
// ask for the close: anything else leaves the connection in a state the next request cannot trust.
TEST(HttpAnswerReader, KeepsTheConnectionOnlyAfterAWholeHttp11Answer)
{
    // The last value tells whether the connection may be kept. Here closed is not called, so the
    // answer without a length and the one cut short are both still open when asked. "Close" with a
    // capital counts as a request to close, and an HTTP/1.0 answer is not kept even though its
    // length is met.
    const std::vector<std::tuple<std::string, QByteArray, bool>> cases{
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", true},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", true},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", true},
        {"asked to close", "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 2\r\n\r\n{}", false},
        {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n{}", false},
        {"up to the close", "HTTP/1.1 200 OK\r\n\r\nbody", false},
        {"bytes after the answer", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}HTTP", false},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab", false},
    };
    for (const auto& [name, bytes, keeps] : cases) {
        SCOPED_TRACE(name);
        HttpAnswerReader reader(20);
        // Before the first byte the reader has not started, which tells a connection that brought
        // nothing from one that broke off within an answer.
        EXPECT_FALSE(reader.started());
        reader.feed(bytes);
        EXPECT_TRUE(reader.started());
        EXPECT_EQ(reader.keepsConnection(), keeps);
    }
}

}
}
