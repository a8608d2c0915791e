/*
 * Checks how JSON text from the service becomes values: parsing it, scanning it quickly, and
 * reading integers, lists, groups and members from it. The tests are mostly tables of input text
 * and expected result, so a new case is a new row and a failing row prints its input. parseJson
 * and scanJsonQuickly take raw text, while the readers take values that nlohmann's parser has
 * already built. For unusable input readInt and readGroupPayload give an empty optional and
 * readListPayload an empty list, whereas SyncGroup and SyncGroupMember throw FormatError.
 */
#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "service/error_text.h"
#include "service/json_quick_scan.h"
#include "service/json_readers.h"
#include "service/sync_group.h"
#include "support/json_event_log.h"

#include <gtest/gtest.h>

#include <exception>
#include <limits>
#include <optional>

namespace dovetrail::test {
namespace {

// Malformed text makes nlohmann's parse throw, so a slip in a test's JSON fails that test instead
// of reaching the reader as some other value.
nlohmann::json json(const char* text)
{
    return nlohmann::json::parse(text);
}

TEST(JsonReaders, ReadIntAcceptsIntegersAndDecimalTextsOnly)
{
    // Both ends of the range are covered: the qint64 minimum is read, while 9223372036854775808,
    // one past the maximum, fails as text and 18446744073709551615 fails as a number. 2048.0 and
    // 2.0e3 are whole in value, but the parser stores them as floating point and they are refused.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"42", 42},
        {R"("42")", 42},
        {R"("-5")", -5},
        {R"("+5")", 5},
        {"7", 7},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {R"("4.2")", std::nullopt},
        {"2048.0", std::nullopt},
        {"2.0e3", std::nullopt},
        {R"(" 5")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("-")", std::nullopt},
        {R"("9223372036854775808")", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"[1]", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(readInt(json(text)), expected) << text;
}

TEST(JsonReaders, SyntaxErrorSaysWhereButQuotesNothingOfTheAnswer)
{
    const QString token = QStringLiteral("dvt-Leak-Check-5Yw8");
    const QString notJson = QStringLiteral("FormatException: the answer is not valid JSON");
    // Positions count from 1, and text that ends too early is reported one past its last byte. The
    // first body has 32 characters up to the quote that opens the token and 19 in the token, 51 in
    // all, hence byte 52. In the second the closing brace is byte 32 and the stray x byte 33.
    // 1e99999 is well formed but too large for a double, and its message carries no position.
    const std::pair<QString, QString> cases[] = {
        // The parser's own message would quote the token as the text it last read.
        {QStringLiteral(R"({"member": {"id": 1}, "token": "%1)").arg(token), notJson + " (syntax error at byte 52)"},
        {QStringLiteral(R"({"token": "%1"}x)").arg(token), notJson + " (syntax error at byte 33; expected end of input)"},
        {QStringLiteral(R"({"token": "%1", "member": {"id": 1})").arg(token),
         notJson + " (syntax error at byte 53; expected '}')"},
        {QStringLiteral(R"({"token": "%1", "size_bytes": 1e99999})").arg(token), notJson},
        {QStringLiteral("<!DOCTYPE html><html><body><h1>Bad Gateway</h1></body></html>"),
         notJson + " (syntax error at byte 1)"},
        {QString(), notJson + " (syntax error at byte 1; expected '[', '{', or a literal)"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body.toStdString());
        QString message;
        try {
            (void)parseJson(body);
            ADD_FAILURE() << "parsed";
        } catch (const FormatError&) {
            // std::current_exception returns the caught exception only while a handler is running,
            // so the message is built inside the catch block.
            message = userErrorMessage(std::current_exception());
        }
        EXPECT_EQ(message, expected);
        EXPECT_FALSE(message.contains(token));
        // A window of six characters slides over the body, so a message that quotes just a
        // fragment is caught too. An empty body has no window and the loop does not run.
        for (qsizetype i = 0; i + 6 <= body.size(); ++i)
            EXPECT_FALSE(message.contains(body.mid(i, 6))) << message.toStdString();
    }
}

// The listing's quick scan sends the events nlohmann's parser sends, or leaves the text to it.
TEST(JsonQuickScan, SendsTheParsersEventsOrLeavesTheText)
{
    // 18446744073709551615 is the largest unsigned 64-bit value and the number after it no longer
    // fits, so the parser reports that one as floating point; the two long negative numbers do the
    // same at the signed minimum. The key "o" is repeated because a stream of events shows both
    // occurrences.
    const std::string read[] = {
        R"({"n": [1, -1, 0, -0, 18446744073709551615, 18446744073709551616, -9223372036854775808,
                  -9223372036854775809, 1.5e3, -0.0, 2E-2, 0.1e+1], "o": {"": []}, "o": null})",
        R"(["\"\\\/\b\f\n\r\t", "\u00e9\u4E2D\ud83d\ude00\u0000", "é中😀", true, false, null])",
        " \t\r\n[ ] \n",
        "7",
    };
    for (const std::string& text : read) {
        JsonEventLog quick;
        JsonEventLog parsed;
        EXPECT_TRUE(scanJsonQuickly(text, quick)) << text;
        EXPECT_TRUE(nlohmann::json::sax_parse(text, &parsed)) << text;
        // Success alone would hide a different order of events or a number sent as another type,
        // so the two logs are compared.
        EXPECT_EQ(quick.events, parsed.events) << text;
    }
    // Being left to the parser does not mean being invalid: nlohmann's parser accepts the byte
    // order mark and the 513 nested arrays. The raw byte rows hold an overlong zero, an encoded
    // surrogate and a code point past U+10FFFF. The explicit length 5 keeps the zero byte in the
    // text, where a plain literal would end.
    const std::string left[] = {
        "\xEF\xBB\xBF[]", "[1,]", R"({"a" 1})", "[01]", "[1.]", "[-]", "[1e999]", "[tru]", "[] []", "",
        R"(["\ud800"])", R"(["\udc00"])", R"(["\ud800\u0041"])", R"(["\x"])", "[\"\xC0\x80\"]",
        "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]", std::string("[\"\0\"]", 5),
        std::string(513, '[') + std::string(513, ']'),
    };
    for (const std::string& text : left) {
        JsonEventLog quick;
        EXPECT_FALSE(scanJsonQuickly(text, quick)) << text;
    }
}

TEST(JsonReaders, ReadListPayloadFindsTheWrappedList)
{
    struct Case {
        const char* value;
        // The array behind this list lives as long as the cases array it is initialized in. A
        // copied Case would still point at that array, not at keys of its own.
        std::initializer_list<std::string_view> keys;
        const char* expected;
    };
    // Key order is priority, and the same keys name both the wrapper and the list within it: in
    // the second row the list sits at data.items. A scalar gives an empty list, whether it is the
    // whole value or stands under a key.
    const Case cases[] = {
        {"[1, 2]", {"groups"}, "[1, 2]"},
        {R"({"data": {"items": [1, 2]}})", {"items", "data"}, "[1, 2]"},
        // A list under an earlier key wins even when it is empty.
        {R"({"groups": [], "data": [1]})", {"groups", "data"}, "[]"},
        // An empty nested list does not: the search goes on with the next key.
        {R"({"data": {"items": []}, "results": [3]})", {"data", "results", "items"}, "[3]"},
        {R"({"groups": "x", "data": 5})", {"groups", "data"}, "[]"},
        {R"("text")", {"groups"}, "[]"},
        {"null", {"groups"}, "[]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readListPayload(json(c.value), c.keys), json(c.expected)) << c.value;
}

TEST(JsonReaders, ReadGroupPayloadFindsTheCurrentGroup)
{
    // An object counts only with a usable id: in the second row current_group has none and
    // selected_group is a bare number, so group with the text id "4" is taken. Groups in a list
    // are not picked as the current one, which leaves the last two rows empty.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {R"({"current_group": {"id": 9, "name": "Nine"}, "groups": []})", 9},
        {R"({"current_group": {"name": "no id"}, "selected_group": 3, "group": {"id": "4"}})", 4},
        {R"({"active_group": {"group_id": 5}})", 5},
        {R"({"group_id": 12, "groups": [{"id": 1}]})", 12},
        {R"({"id": "x", "groups": []})", std::nullopt},
        {R"({"groups": [{"id": 1}]})", std::nullopt},
        {R"([{"id": 1}])", std::nullopt},
    };
    for (const auto& [text, id] : cases) {
        const auto group = readGroupPayload(json(text));
        EXPECT_EQ(group ? std::optional<qint64>(group->id) : std::nullopt, id) << text;
    }
    EXPECT_EQ(readGroupPayload(json(R"({"group_id": 12})"))->name, fixedTexts::unnamedGroup);
}

TEST(SyncGroupJson, ReadsTheFirstPresentKey)
{
    struct Case {
        const char* value;
        qint64 id;
        QString name;
        std::optional<qint64> syncFolderId;
        std::optional<qint64> parentId;
    };
    // Null counts as absent, an empty text does not: in the second row the null id gives way to
    // group_id "17", while the empty group_name stays empty instead of becoming the placeholder. A
    // numeric name such as 12 is turned into text.
    const Case cases[] = {
        {R"({"id": 3, "name": "A", "folder_id": 7, "parent_id": 1})", 3, "A", 7, 1},
        {R"({"id": null, "group_id": "17", "group_name": ""})", 17, "", std::nullopt, std::nullopt},
        {R"({"groupId": 5, "name": null, "groupName": "B", "folder_id": null, "sync_folder_id": 5})", 5, "B", 5,
         std::nullopt},
        // The first present value decides, even when it does not parse.
        {R"({"id": 6, "folder_id": "abc", "sync_folder_id": 8, "parent_id": 2.0, "parent_group_id": 1})", 6,
         fixedTexts::unnamedGroup, std::nullopt, std::nullopt},
        {R"({"id": 8, "name": 12, "accepted_folder_id": "44", "parentGroupId": "2"})", 8, "12", 44, 2},
    };
    for (const auto& c : cases) {
        const SyncGroup group = SyncGroup::fromJson(json(c.value));
        EXPECT_EQ(group.id, c.id) << c.value;
        EXPECT_EQ(group.name, c.name) << c.value;
        EXPECT_EQ(group.syncFolderId, c.syncFolderId) << c.value;
        EXPECT_EQ(group.parentId, c.parentId) << c.value;
    }
    // A missing or unreadable id refuses the whole group, unlike a bad folder or parent id, which
    // only leaves its own field empty.
    for (const char* bad : {R"({"name": "no id"})", R"({"id": "4.0"})", R"({"id": null})", "[]", R"("text")"})
        EXPECT_THROW(SyncGroup::fromJson(json(bad)), FormatError) << bad;
}

TEST(SyncGroupJson, ReadsMembers)
{
    const SyncGroupMember owner = SyncGroupMember::fromJson(json(R"({"member_id": "17", "role": " Owner "})"));
    EXPECT_EQ(owner.memberId, 17);
    // The role keeps its spaces and capitals, so code that compares roles cannot count on a
    // normalized value. Only a missing role becomes "member".
    EXPECT_EQ(owner.role, QStringLiteral(" Owner "));
    EXPECT_EQ(SyncGroupMember::fromJson(json(R"({"member_id": 3})")).role, QStringLiteral("member"));
    for (const char* bad : {R"({"role": "owner"})", R"({"member_id": 1.5})", R"({"id": 1})", "5"})
        EXPECT_THROW(SyncGroupMember::fromJson(json(bad)), FormatError) << bad;
}

}
}
