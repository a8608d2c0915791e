#include "service/file_listing.h"

#include "service/json_quick_scan.h"
#include "service/json_readers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string_view>

namespace dovetrail {

namespace {

enum class Field { other, id, relPath, uploaderId, sizeBytes };

Field fieldNamed(const std::string& key)
{
    if (key == "id")
        return Field::id;
    if (key == "relative_path")
        return Field::relPath;
    if (key == "uploader_member_id")
        return Field::uploaderId;
    if (key == "size_bytes")
        return Field::sizeBytes;
    return Field::other;
}

// The text form is made only for an entry that does not read: a listing of 100,000 files holds
// 300,000 of these.
ListedNumber listedNumber(const nlohmann::json& value)
{
    const std::optional<qint64> number = readInt(value);
    return {true, number, number ? QString() : jsonTextForm(value)};
}

ListedNumber listedNumber(QString text)
{
    const std::optional<qint64> number = parseDecimalInt(text);
    return {true, number, number ? QString() : std::move(text)};
}

// Fills the listing as the parser's events stream past. Depths count the open arrays and
// objects: the listing is depth 1, its items 2, an entry's nested value 3 and below. A nested
// value of an entry the listing keeps is built as a tree of its own, for its text form.
class ListingCollector final : public nlohmann::json_sax<nlohmann::json> {
public:
    ListingCollector(std::string_view text, FileListing& listing) : text_(text), listing_(listing) {}

    bool null() override
    {
        if (tree_)
            return tree_->null();
        if (atEntry())
            clearEntry();
        return element();
    }
    bool boolean(bool value) override { return tree_ ? tree_->boolean(value) : scalar(nlohmann::json(value)); }
    bool number_integer(number_integer_t value) override
    {
        return tree_ ? tree_->number_integer(value) : scalar(nlohmann::json(value));
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        return tree_ ? tree_->number_unsigned(value) : scalar(nlohmann::json(value));
    }
    bool number_float(number_float_t value, const string_t& text) override
    {
        return tree_ ? tree_->number_float(value, text) : scalar(nlohmann::json(value));
    }
    bool string(string_t& value) override
    {
        if (tree_)
            return tree_->string(value);
        if (atEntry())
            setEntryText(QString::fromStdString(value));
        return element();
    }
    bool binary(binary_t& value) override { return tree_ ? tree_->binary(value) : element(); }

    bool start_object(std::size_t size) override { return open(true, size); }
    bool start_array(std::size_t size) override { return open(false, size); }
    bool end_object() override { return close(true); }
    bool end_array() override { return close(false); }

    bool key(string_t& value) override
    {
        if (tree_)
            return tree_->key(value);
        if (depth_ == 2 && inItem_)
            field_ = fieldNamed(value);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        throwJsonError(text_, error);
    }

private:
    // Items are objects, each with at least one "{" of its own: counting them costs a few
    // milliseconds and spares growing a vector of 100,000 items step by step. Bounded, so that a
    // text of braces in strings reserves no more than a few times its own size.
    std::size_t expectedItems() const
    {
        return std::min(std::size_t(std::count(text_.begin(), text_.end(), '{')), text_.size() / 64);
    }

    bool atEntry() const { return depth_ == 2 && inItem_ && field_ != Field::other; }

    // A value that is an item of the listing itself, not an object.
    bool element()
    {
        if (depth_ == 1 && listing_.list)
            listing_.items.emplace_back();
        return true;
    }

    bool scalar(const nlohmann::json& value)
    {
        if (atEntry())
            setEntry(value);
        return element();
    }

    bool open(bool object, std::size_t size)
    {
        if (!tree_ && atEntry()) {
            treeValue_ = nullptr;
            tree_.emplace(treeValue_);
        }
        if (++depth_ > maxJsonDepth)
            throwJsonTooDeep();
        if (tree_)
            return object ? tree_->start_object(size) : tree_->start_array(size);
        if (depth_ == 1) {
            listing_.list = !object;
            if (listing_.list)
                listing_.items.reserve(expectedItems());
        } else if (depth_ == 2 && listing_.list) {
            listing_.items.emplace_back().object = object;
            inItem_ = object;
        }
        return true;
    }

    bool close(bool object)
    {
        const int closing = depth_--;
        if (tree_) {
            const bool closed = object ? tree_->end_object() : tree_->end_array();
            if (closing == 3) {
                tree_.reset();
                setEntry(treeValue_);
            }
            return closed;
        }
        if (closing == 2)
            inItem_ = false;
        return true;
    }

    void setEntry(const nlohmann::json& value)
    {
        ListingItem& item = listing_.items.back();
        switch (field_) {
        case Field::id: item.id = listedNumber(value); break;
        case Field::relPath: item.relPath = jsonTextForm(value); break;
        case Field::uploaderId: item.uploaderId = listedNumber(value); break;
        case Field::sizeBytes: item.sizeBytes = listedNumber(value); break;
        case Field::other: break;
        }
    }

    void setEntryText(QString text)
    {
        ListingItem& item = listing_.items.back();
        switch (field_) {
        case Field::id: item.id = listedNumber(std::move(text)); break;
        case Field::relPath: item.relPath = std::move(text); break;
        case Field::uploaderId: item.uploaderId = listedNumber(std::move(text)); break;
        case Field::sizeBytes: item.sizeBytes = listedNumber(std::move(text)); break;
        case Field::other: break;
        }
    }

    // null counts as absent, also when it repeats a key that had a value.
    void clearEntry()
    {
        ListingItem& item = listing_.items.back();
        switch (field_) {
        case Field::id: item.id = {}; break;
        case Field::relPath: item.relPath.reset(); break;
        case Field::uploaderId: item.uploaderId = {}; break;
        case Field::sizeBytes: item.sizeBytes = {}; break;
        case Field::other: break;
        }
    }

    std::string_view text_;
    FileListing& listing_;
    int depth_ = 0;
    bool inItem_ = false;
    Field field_ = Field::other;
    nlohmann::json treeValue_;
    std::optional<nlohmann::detail::json_sax_dom_parser<nlohmann::json>> tree_;
};

}

FileListing readFileListing(QByteArrayView json)
{
    const std::string_view text(json.data(), std::size_t(json.size()));
    // The parser ends the text at a NUL byte; parseJson judges the depth of all of it first.
    if (text.find('\0') != std::string_view::npos && nestedTooDeep(text))
        throwJsonTooDeep();
    {
        FileListing listing;
        ListingCollector collector(text, listing);
        if (scanJsonQuickly(text, collector))
            return listing;
    }
    // A text the quick scan leaves to nlohmann's parser is read again from its start.
    FileListing listing;
    ListingCollector collector(text, listing);
    nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &collector);
    return listing;
}

}
