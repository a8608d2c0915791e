// Service answers read the way the client reads them: group and member listings, the current
// group, the file listing and the usage figures. Nothing crashes, nothing but FormatError
// escapes a reader, the integer reader takes exactly a sign and decimal digits within 64 bits,
// the streaming listing reader reads what a reading of the parsed tree reads, or fails with
// parseJson's error, and the quick scan sends nlohmann's events for any bytes it reads itself.
#include "core/app_error.h"
#include "fuzz_check.h"
#include "service/api_response.h"
#include "service/json_quick_scan.h"
#include "service/json_readers.h"
#include "service/sync_group.h"
#include "support/json_event_log.h"
#include "sync/listing_readers.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <string_view>

namespace dovetrail::fuzz {
namespace {

// The integer a text holds: an optional sign and one or more ASCII digits, within 64 bits.
std::optional<qint64> expectedInt(const QString& text)
{
    // At most one sign is skipped. A second one reaches the digit loop and is refused, so "+-5"
    // holds no integer.
    qsizetype i = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    // Catches the empty text (0 == 0) and a sign alone (1 == 1), which would otherwise leave the
    // loop unused and read as 0.
    if (i == text.size())
        return std::nullopt;
    __int128 value = 0;
    for (; i < text.size(); ++i) {
        // Compared with the ASCII digits and not with isDigit(), which would let the digits of
        // other scripts through.
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        value = value * 10 + (text[i].unicode() - u'0');
        // Checked after each digit, so the value entering a step is at most 2^64 and ten times
        // that plus 9 stays far inside 128 bits, however long the text is. Leading zeros keep the
        // value at 0 and pass.
        if (value > (__int128(1) << 64))
            return std::nullopt;
    }
    // The sign is applied to the finished 128-bit magnitude. That lets "-9223372036854775808"
    // through, whose magnitude 2^63 is one more than qint64 can hold.
    if (text.startsWith(u'-'))
        value = -value;
    if (value < std::numeric_limits<qint64>::min() || value > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(value);
}

// Works out the expected result from the kind of the JSON value. is_number_integer() is true for
// unsigned values as well, and nlohmann's parser stores integers without a minus sign as unsigned,
// so the two kinds are told apart before a value is taken. An unsigned value above 2^63 - 1
// expects no result.
void checkInt(const nlohmann::json& value)
{
    constexpr qint64 maxInt = std::numeric_limits<qint64>::max();
    const std::optional<qint64> read = readInt(value);
    std::optional<qint64> expected;
    if (value.is_number_integer() && !value.is_number_unsigned())
        expected = value.get<qint64>();
    else if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(maxInt))
        expected = qint64(value.get<std::uint64_t>());
    else if (value.is_string())
        expected = expectedInt(QString::fromStdString(value.get<std::string>()));
    // Results for other kinds, such as fractions and booleans, are not compared. For them the call
    // to readInt only has to return.
    if ((value.is_string() || value.is_number_integer()) && read != expected)
        fail("readInt", QString::fromStdString(value.dump()));
}

// Three outcomes: an absent entry gives the default ListedNumber, a readable one its number with
// an empty text, and an unreadable one no number but the entry's text form.
ListedNumber treeNumber(const nlohmann::json& item, std::string_view key)
{
    const nlohmann::json* value = presentEntry(item, key);
    if (!value)
        return {};
    const std::optional<qint64> number = readInt(*value);
    return {true, number, number ? QString() : jsonTextForm(*value)};
}

// The listing as the reader of the parsed tree took it.
FileListing treeListing(const nlohmann::json& body)
{
    FileListing listing;
    if (!body.is_array())
        return listing;
    listing.list = true;
    for (const nlohmann::json& item : body) {
        // An element that is no object still takes a place in the list, so both listings keep the
        // same length and order.
        if (!item.is_object()) {
            listing.items.push_back({});
            continue;
        }
        const nlohmann::json* path = presentEntry(item, "relative_path");
        listing.items.push_back({true, treeNumber(item, "id"), path ? std::optional(jsonTextForm(*path)) : std::nullopt,
                                 treeNumber(item, "uploader_member_id"), treeNumber(item, "size_bytes")});
    }
    return listing;
}

// Catches FormatError per element, so one bad element does not keep the later ones from being
// read. Another exception type leaves the loop and ends the run.
template <typename Read>
void readEach(const nlohmann::json& list, Read read)
{
    check(list.is_array(), "a list payload is a list");
    for (const nlohmann::json& element : list) {
        if (!element.is_object())
            continue;
        try {
            read(element);
        } catch (const FormatError&) {
        }
    }
}

// Hands one body to the readers of different answers, whatever its shape. The calls to
// readListPayload and readGroupPayload stand outside any try, so there even a FormatError would
// end the run.
void readAnswer(const nlohmann::json& body, const FileListing& listing)
{
    readEach(readListPayload(body, {"groups", "joined_groups", "my_groups", "items", "results", "data"}),
             [](const nlohmann::json& element) { SyncGroup::fromJson(element); });
    readGroupPayload(body);
    readEach(readListPayload(body, {"members", "items", "results", "data"}),
             [](const nlohmann::json& element) { SyncGroupMember::fromJson(element); });
    check(listing.list == body.is_array(), "an answer is read as a listing exactly when it is a list", QString());
    try {
        const std::vector<RemoteFileEntry> shown = shownFiles(listing);
        // Walks the shown files in step with the body. For paths "a", " ", "b" the blank one is
        // skipped without moving next, so "b" must be shown[1] and next must end at 2.
        std::size_t next = 0;
        for (const nlohmann::json& item : body) {
            const nlohmann::json* path = item.is_object() ? presentEntry(item, "relative_path") : nullptr;
            if (!path || jsonTextForm(*path).trimmed().isEmpty())
                continue;
            check(next < shown.size() && shown[next].relPath == jsonTextForm(*path),
                  "a listed file keeps its relative path", jsonTextForm(*path));
            ++next;
        }
        check(next == shown.size(), "only the items that name a file are shown", QString());
    } catch (const FormatError&) {
    }
    if (const nlohmann::json* usage = readMap(body)) {
        for (const auto& [key, value] : usage->items())
            checkInt(value);
    }
}

}
}

// The input is used in two forms: raw bytes for the quick scan, and text in which fromUtf8 has
// replaced malformed sequences for the other readers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace dovetrail;
    using namespace dovetrail::fuzz;
    const QString text = QString::fromUtf8(bytesOf(data, size));
    check(parseDecimalInt(text) == expectedInt(text), "parseDecimalInt", text);
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    test::JsonEventLog quick;
    // A false result means the scan left the bytes alone, and then there is nothing to compare.
    if (scanJsonQuickly(raw, quick)) {
        test::JsonEventLog parsed;
        nlohmann::json::sax_parse(raw.begin(), raw.end(), &parsed);
        check(!parsed.failed && quick.events == parsed.events, "the quick scan sends the parser's events", text);
    }
    const QByteArray utf8 = ApiResponse{200, "application/json", bytesOf(data, size)}.utf8Text();
    check(utf8 == text.toUtf8(), "a JSON answer's UTF-8 is its text in UTF-8", text);

    nlohmann::json body;
    try {
        body = parseJson(text);
    } catch (const FormatError& error) {
        try {
            (void)readFileListing(utf8);
            fail("a text parseJson refuses is no listing", text);
        } catch (const FormatError& listingError) {
            check(listingError.text() == error.text(), "a listing fails with parseJson's error", text);
        }
        return 0;
    }
    // Outside the try on purpose of the check: once parseJson has accepted the text, a FormatError
    // from the listing reader is a failure.
    const FileListing listing = readFileListing(utf8);
    check(listing == treeListing(body), "the listing reads as its tree", text);
    readAnswer(body, listing);
    return 0;
}
