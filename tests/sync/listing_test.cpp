#include "sync/remote_file_entry.h"

#include "core/app_error.h"
#include "service/file_listing.h"
#include "service/json_readers.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace dovetrail {
namespace {

FileListing listing(const char* json)
{
    return readFileListing(parseJson(QString::fromUtf8(json)));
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
        {"id": 19, "relative_path": " c.txt", "uploader_member_id": "2"}])");
    EXPECT_EQ(listedPaths(read), (QSet<QString>{"a.txt", "frac.txt", "no-id.txt", " c.txt"}));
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
    EXPECT_EQ(listedPaths(read), QSet<QString>{"a.txt"});
    EXPECT_EQ(ids(fetchableFiles(read)), QList<qint64>{1});
    EXPECT_EQ(shownFiles(read).size(), 1u);
    // The clean-up deletes nothing from a listing it cannot read whole.
    EXPECT_THROW(deletableFiles(read), FormatError);
}

TEST(Listing, AnAnswerThatIsNotAListServesNoUse)
{
    const FileListing read = listing(R"({"items": [{"id": 1, "relative_path": "a.txt", "uploader_member_id": 1}]})");
    EXPECT_FALSE(read.list);
    EXPECT_THROW(listedPaths(read), FormatError);
    EXPECT_THROW(fetchableFiles(read), FormatError);
    EXPECT_THROW(deletableFiles(read), FormatError);
    EXPECT_THROW(shownFiles(read), FormatError);
}

}
}
