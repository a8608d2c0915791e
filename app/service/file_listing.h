#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace dovetrail {

// An entry of a listing item meant to hold a decimal integer (as a number or a text).
struct ListedNumber {
    bool present = false;
    // When the entry reads as a decimal integer.
    std::optional<qint64> value;
    // The entry's text form when it is present but not a decimal integer, for messages.
    QString unreadable;

    friend bool operator==(const ListedNumber&, const ListedNumber&) = default;
};

// One item of a server sync folder's file listing, read once. An entry absent or null counts as
// absent; what an operation accepts is decided by the operation, not here.
struct ListingItem {
    bool object = false;
    ListedNumber id;
    // The text form of "relative_path" (a number as its JSON text).
    std::optional<QString> relPath;
    ListedNumber uploaderId;
    ListedNumber sizeBytes;

    friend bool operator==(const ListingItem&, const ListingItem&) = default;
};

// A listing answer: its items in the service's order, or, when the answer was not a JSON array,
// none and list false. Each use says in its own words why such an answer is unusable.
struct FileListing {
    bool list = false;
    std::vector<ListingItem> items;

    friend bool operator==(const FileListing&, const FileListing&) = default;
};

// Reads a listing answer (UTF-8 text) as it streams past: a listing of 100,000 files is read
// without a tree of it. Entries are read as the service's other answers are (json_readers.h:
// readInt, jsonTextForm; a repeated key counts once, its last value), and a text that is not JSON
// throws the FormatError parseJson throws for it.
FileListing readFileListing(QByteArrayView json);

}
