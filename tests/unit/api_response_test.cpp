/*
 * Tests how the body of an answer becomes text and how an error answer becomes a message for the
 * user. The same three parts, status, content type and body, feed apiErrorMessage, text() and
 * utf8Text(). The tables cover JSON of unexpected shape, cut or empty bodies and the choice of
 * character set.
 */
#include "core/fixed_texts.h"
#include "service/api_response.h"

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

TEST(ApiResponse, ErrorMessageFromTheBody)
{
    struct Case {
        int status;
        QByteArray body;
        QString expected;
        QByteArray contentType = "application/json";
    };
    const QString suffix = fixedTexts::apiErrorSuffix;
    // A usable detail wins over message, and both are trimmed. In a list, the first msg is taken
    // alone; without one, the entries are joined by line breaks, objects as compact JSON. A blank,
    // empty or object detail falls back to message, and a body that yields neither gives the
    // status with the suffix.
    const Case cases[] = {
        {422, R"({"detail": [{"loc": ["body"], "msg": "field required"}, {"msg": "second"}]})", "field required"},
        {400, R"({"detail": ["first", "second"]})", "first\nsecond"},
        {400, R"({"detail": [{"loc": 1}, 7]})", "{\"loc\":1}\n7"},
        {400, R"({"detail": [{"msg": null}]})", "{\"msg\":null}"},
        {400, R"({"detail": [{"msg": 12}]})", "12"},
        {400, R"({"detail": "  ", "message": "  Try again later.  "})", "Try again later."},
        {400, R"({"detail": "  Taken  ", "message": "other"})", "Taken"},
        {400, R"({"detail": [], "message": "empty list"})", "empty list"},
        {409, R"({"detail": {"x": 1}, "message": "object detail"})", "object detail"},
        {400, R"({"message": 5})", "API 400" + suffix},
        {400, R"(["detail"])", "API 400" + suffix},
        {502, "<html><body>Bad gateway</body></html>", "API 502" + suffix, "text/html"},
        {500, "", "API 500" + suffix},
        {503, R"({"detail": "cut)", "API 503" + suffix},
    };
    for (const auto& c : cases)
        EXPECT_EQ(apiErrorMessage(ApiResponse{c.status, c.contentType, c.body}), c.expected) << c.body.constData();
}

TEST(ApiResponse, TextFollowsTheCharset)
{
    const QByteArray utf8 = QStringLiteral("é").toUtf8();
    // The single byte E9 is é in Latin-1 but not valid UTF-8, so a wrong choice of character set
    // changes the result.
    const QByteArray latin1 = QByteArray("\xe9");
    const QString e = QStringLiteral("é");
    // A charset named in the header decides, whatever its case, quotes or place among the
    // parameters. Without one, JSON is read as UTF-8 and anything else, even an empty content
    // type, as Latin-1.
    const std::tuple<QByteArray, QByteArray, QString> cases[] = {
        {"application/json", utf8, e},
        {"Application/JSON", utf8, e},
        {"text/plain", latin1, e},
        {"", latin1, e},
        {"text/html; charset=UTF-8", utf8, e},
        {"application/json; charset=\"ISO-8859-1\"", latin1, e},
        {"text/plain; format=flowed; Charset=utf-8", utf8, e},
    };
    for (const auto& [contentType, body, expected] : cases)
        EXPECT_EQ(decodeResponseText(body, contentType), expected) << contentType.constData();
}

// The listing reads the body's UTF-8 straight when decoding would not change it.
TEST(ApiResponse, Utf8TextIsTheTextInUtf8)
{
    // Bodies where a shortcut could differ from decoding: a byte that is invalid in UTF-8, a byte
    // order mark and a zero byte. The last needs the explicit length 5, since the constructor
    // would otherwise stop at the zero.
    const QByteArray bodies[] = {
        QStringLiteral("[\"é\"]").toUtf8(), "[\"\xe9\"]", "\xEF\xBB\xBF[1]", QByteArray("[\"\0\"]", 5), "",
    };
    const QByteArray contentTypes[] = {
        "application/json", "application/json; charset=utf-8", "application/json; charset=UTF8",
        "text/plain", "application/json; charset=ISO-8859-1",
    };
    for (const QByteArray& contentType : contentTypes) {
        for (const QByteArray& body : bodies) {
            const ApiResponse response{200, contentType, body};
            // Failures print the body in hex because some bodies hold bytes that do not print.
            EXPECT_EQ(response.utf8Text(), response.text().toUtf8()) << contentType.constData() << " " << body.toHex().constData();
        }
    }
}

}
}
