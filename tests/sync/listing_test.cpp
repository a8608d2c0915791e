#include "sync/listing_readers.h"

#include "core/app_error.h"
#include "service/file_listing.h"
#include "service/json_readers.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace dovetrail {
namespace {

FileListing listing(const char* json)
{
    return readFileListing(json);
}

QList<qint64> ids(const std::vector<ListedFile>& files)
{
    QList<qint64> result;
    for (const ListedFile& file : files)
        result << file.id;
    return result;
}

// One listing read once; each use takes the items its own rule accepts.
TEST(Listing, EachUseTakesWhatItsRuleAccepts)
{
    const FileListing read = listing(R"([
        {"id": "15", "relative_path": "a.txt", "uploader_member_id": 1},
        {"id": 16, "relative_path": null, "uploader_member_id": 1},
        {"id": 17, "relative_path": "   ", "uploader_member_id": 1},
        {"id": 18, "uploader_member_id": 1},
        {"id": 2.5, "relative_path": "frac.txt", "uploader_member_id": 1},
        {"relative_path": "no-id.txt", "uploader_member_id": 1},
        {"id": 19, "relative_path": " c.txt", "uploader_member_id": "2", "size_bytes": 40}])");
    // Each listed path with the version Sync now compares: the uploader, the size and the id.
    EXPECT_EQ(listedVersions(read), (QHash<QString, QString>{{"a.txt", "1:0:15"},
                                                             {"frac.txt", "1:0"},
                                                             {"no-id.txt", "1:0"},
                                                             {" c.txt", "2:40:19"}}));
    EXPECT_EQ(fetchableFiles(read).back().version, QStringLiteral("2:40:19"));
    EXPECT_EQ(ids(fetchableFiles(read)), (QList<qint64>{15, 19}));
    // A blank path is still a path the clean-up can delete by; a missing one is not.
    EXPECT_EQ(ids(deletableFiles(read)), (QList<qint64>{15, 17, 19}));
    // The page shows only a listing whose named files all carry usable ids.
    EXPECT_THROW(shownFiles(read), FormatError);

    const std::vector<RemoteFileEntry> shown = shownFiles(listing(R"([
        {"id": "15", "relative_path": "a.txt", "uploader_member_id": 1},
        {"id": 17, "relative_path": "   ", "uploader_member_id": "x"},
        {"id": 19, "relative_path": "d\\c.txt", "uploader_member_id": "2"}])"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].fileId, 19);
    EXPECT_EQ(shown[1].relPath, QStringLiteral("d\\c.txt"));
    EXPECT_EQ(shown[1].uploaderId, 2);
}

TEST(Listing, ItemsThatAreNotObjects)
{
    const FileListing read = listing(R"([7, "b.txt", {"id": 1, "relative_path": "a.txt", "uploader_member_id": 1}])");
    EXPECT_EQ(listedVersions(read).keys(), QStringList{"a.txt"});
    EXPECT_EQ(ids(fetchableFiles(read)), QList<qint64>{1});
    EXPECT_EQ(shownFiles(read).size(), 1u);
    // The clean-up deletes nothing from a listing it cannot read whole.
    EXPECT_THROW(deletableFiles(read), FormatError);
}

// The listing is read as it streams past; an entry holding a list or an object, a repeated key
// and objects nested below the items read as in the service's other answers.
TEST(Listing, EntriesReadAsTheServiceJsonReadersReadThem)
{
    const auto number = [](std::optional<qint64> value, const char* unreadable = "") {
        return ListedNumber{true, value, QString::fromUtf8(unreadable)};
    };
    const std::pair<const char*, std::vector<ListingItem>> cases[] = {
        {R"([{"id": [1, {"b": 2, "a": 1}], "relative_path": {"z": [true, null], "a": 1.50},
              "size_bytes": 2048.0, "uploader_member_id": 18446744073709551615}])",
         {{true, number(std::nullopt, R"([1,{"a":1,"b":2}])"), R"({"a":1.5,"z":[true,null]})",
           number(std::nullopt, "18446744073709551615"), number(std::nullopt, "2048.0")}}},
        {R"([{"id": 1, "relative_path": "a.txt", "id": "7", "relative_path": null, "size_bytes": {"x": 1},
              "size_bytes": " 5", "uploader_member_id": false}])",
         {{true, number(7), std::nullopt, number(std::nullopt, "false"), number(std::nullopt, " 5")}}},
        {R"([[{"id": 1}], {"x": {"id": 5, "relative_path": "no"}, "relative_path": [{"id": 2}]}, null])",
         {{}, {true, {}, R"([{"id":2}])", {}, {}}, {}}},
        {R"({"id": 1, "relative_path": "a.txt"})", {}},
    };
    for (const auto& [json, items] : cases) {
        const FileListing read = listing(json);
        EXPECT_EQ(read.items, items) << json;
        EXPECT_EQ(read.list, json[0] == '[') << json;
    }
}

// A listing that is not JSON fails with parseJson's error for the same text.
TEST(Listing, MalformedListingFailsAsParseJsonDoes)
{
    const QByteArray deep = QByteArray(600, '[') + QByteArray(600, ']');
    const QByteArray cases[] = {
        R"([{"id": 1, "relative_path": "a.txt"}, {"id": 2)",
        R"([{"id": 1}] [)",
        R"([{"size_bytes": 1e999}])",
        "",
        R"([{"relative_path": )" + deep + "}]",
        // The depth is judged over the whole text, also past a syntax error.
        "[1,, " + deep + "]",
    };
    for (const QByteArray& json : cases) {
        QString expected;
        try {
            (void)parseJson(QString::fromUtf8(json));
        } catch (const FormatError& error) {
            expected = error.text();
        }
        ASSERT_FALSE(expected.isEmpty()) << json.constData();
        try {
            (void)readFileListing(json);
            ADD_FAILURE() << "read " << json.constData();
        } catch (const FormatError& error) {
            EXPECT_EQ(error.text(), expected);
        }
    }
}

TEST(Listing, AnAnswerThatIsNotAListServesNoUse)
{
    const FileListing read = listing(R"({"items": [{"id": 1, "relative_path": "a.txt", "uploader_member_id": 1}]})");
    EXPECT_FALSE(read.list);
    EXPECT_THROW(listedVersions(read), FormatError);
    EXPECT_THROW(fetchableFiles(read), FormatError);
    EXPECT_THROW(deletableFiles(read), FormatError);
    EXPECT_THROW(shownFiles(read), FormatError);
}

}
}
