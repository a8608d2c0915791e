/*
 * Turns JSON text into values and picks lists, groups and integers out of loosely shaped answers.
 * Text passes a bracket count before nlohmann's parser sees it, which bounds the recursion of the
 * steps that later walk the tree. Parser exceptions leave as FormatError with a newly built text.
 * The readers then work on the parsed value and answer a missing shape with none, nullptr or an
 * empty list; the pointers and references they return mostly lead into the caller's value, which
 * must outlive them.
 */
#include "service/json_readers.h"

#include "core/app_error.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace dovetrail {

// One pass with a counter instead of recursion, so the check itself uses no stack however deep the
// text goes. Brackets are not matched by kind; that is left to the parser.
bool nestedTooDeep(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so the quote in "a\"[" does not end the string and the
            // bracket after it is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 512th open level still passes; the 513th ends the scan.
            if (++depth > maxJsonDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

namespace {

// The parser's own message quotes the bytes around the error ("last read: '...'"), and an answer
// may hold a token there; only the position and what the grammar wanted go into the text, and
// the latter only as one of the parser's fixed token names, never as text taken from its message.
QString syntaxErrorText(const nlohmann::json::parse_error& error, const QString& subject)
{
    static constexpr std::string_view tokenNames[] = {
        "'[', '{', or a literal", "end of input", "true literal", "false literal", "null literal",
        "string literal", "number literal", "'['", "'{'", "']'", "'}'", "':'", "','",
    };
    const std::string_view message = error.what();
    QString text = QStringLiteral("FormatException: %1 is not valid JSON (syntax error at byte %2")
                       .arg(subject)
                       .arg(error.byte);
    // The suffix includes "; expected ", so a name matches only as the whole expectation, and the
    // order of the names does not matter. Without a match the text gives the position alone.
    for (const std::string_view name : tokenNames) {
        const std::string suffix = "; expected " + std::string(name);
        if (message.ends_with(suffix)) {
            text += QStringLiteral("; expected ") + QString::fromLatin1(name.data(), qsizetype(name.size()));
            break;
        }
    }
    return text + QLatin1Char(')');
}

}

QString jsonErrorText(const nlohmann::json::exception& error, const QString& subject)
{
    if (const auto* syntax = dynamic_cast<const nlohmann::json::parse_error*>(&error))
        return syntaxErrorText(*syntax, subject);
    // Such as a number too large for any type, whose message quotes the number.
    return QStringLiteral("FormatException: %1 is not valid JSON").arg(subject);
}

nlohmann::json parseJson(const QString& text)
{
    const std::string utf8 = text.toStdString();
    if (nestedTooDeep(utf8))
        throwJsonTooDeep();
    try {
        return nlohmann::json::parse(utf8);
    } catch (const nlohmann::json::exception& e) {
        throw FormatError(jsonErrorText(e));
    }
}

void throwJsonTooDeep()
{
    throw FormatError(QStringLiteral("JSON nested deeper than %1 levels").arg(maxJsonDepth));
}

void throwJsonError(std::string_view utf8, const nlohmann::json::exception& error)
{
    // parseJson judges the depth of the whole text before the parser reads any of it.
    if (nestedTooDeep(utf8))
        throwJsonTooDeep();
    throw FormatError(jsonErrorText(error));
}

QString jsonTextForm(const nlohmann::json& value)
{
    // Returned without the quotes and escapes dump would add; readInt relies on this to read "42"
    // as 42.
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    // With the replace handler, invalid UTF-8 inside a nested string becomes a replacement
    // character; the default handler would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<qint64> parseDecimalInt(const QString& text)
{
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        i = 1;
    // Catches the empty text as well as a lone sign.
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number so that the smallest 64-bit value parses too.
    qint64 value = 0;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Division truncates toward zero, so this tests exactly whether value * 10 - digit would
        // fall below min. At value -922337203685477580, digit 8 passes and gives min itself, while
        // digit 9 makes the bound -922337203685477579 and is refused.
        if (value < (min + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // 9223372036854775808 without a minus has no positive 64-bit form, and negating min would
        // overflow.
        if (value == min)
            return std::nullopt;
        value = -value;
    }
    return value;
}

const nlohmann::json* readMap(const nlohmann::json& value)
{
    return value.is_object() ? &value : nullptr;
}

const nlohmann::json& readListPayload(const nlohmann::json& value, std::initializer_list<std::string_view> keys)
{
    // Static because callers receive a reference to it.
    static const nlohmann::json emptyList = nlohmann::json::array();
    if (value.is_array())
        return value;
    if (!value.is_object())
        return emptyList;
    for (const std::string_view key : keys) {
        const auto entry = value.find(key);
        if (entry == value.end())
            continue;
        if (entry->is_array())
            return *entry;
        if (entry->is_object()) {
            // With keys "data" and "files", {"data":{"files":[1]}} is found by searching the inner
            // object with the same keys. An empty result from there may mean no list at all, so
            // the later keys still get their turn.
            const nlohmann::json& nested = readListPayload(*entry, keys);
            if (!nested.empty())
                return nested;
        }
    }
    return emptyList;
}

std::optional<SyncGroup> readGroupPayload(const nlohmann::json& value)
{
    if (!value.is_object())
        return std::nullopt;
    for (const std::string_view key : {"current_group", "selected_group", "active_group", "group"}) {
        const auto entry = value.find(key);
        if (entry == value.end() || !entry->is_object())
            continue;
        try {
            return SyncGroup::fromJson(*entry);
        } catch (const FormatError&) {
        }
    }
    // The answer may be the group itself, tried only after no wrapped group could be read.
    if (value.contains("id") || value.contains("group_id")) {
        try {
            return SyncGroup::fromJson(value);
        } catch (const FormatError&) {
        }
    }
    return std::nullopt;
}

std::optional<qint64> readInt(const nlohmann::json& value)
{
    if (value.is_null())
        return std::nullopt;
    // Must come before is_number_integer, which is true for unsigned numbers too and would let one
    // above the signed maximum wrap to a negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    // Floats, booleans and containers end up here too: 2048.0 becomes "2048.0" and gives none
    // because of the point.
    return parseDecimalInt(jsonTextForm(value));
}

const nlohmann::json* presentEntry(const nlohmann::json& value, std::string_view key)
{
    const auto entry = value.find(key);
    if (entry == value.end() || entry->is_null())
        return nullptr;
    return &*entry;
}

}
