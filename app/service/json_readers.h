#pragma once

#include "service/sync_group.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string_view>

namespace dovetrail {

// Tolerant readers of the service's JSON: numbers are accepted as numbers or numeric texts,
// and lists may be wrapped under container keys.

// Far deeper than any answer of the service: printing a value and reading wrapped lists recurse
// once a level, so a deeper text from a broken or hostile server would overflow the stack.
constexpr int maxJsonDepth = 512;

// Parses JSON text; throws FormatError when it is not JSON, and when it nests deeper than any
// answer of the service does (maxJsonDepth). The error says where the syntax breaks and what was
// expected there, but quotes no byte of the text, which may hold a token.
nlohmann::json parseJson(const QString& text);
// The errors of parseJson, for readers that stream a text past nlohmann's SAX parser instead:
// nesting too deep, and the parser's error for utf8 (the depth error when utf8 nests too deep
// anywhere, as parseJson judges the depth first).
[[noreturn]] void throwJsonTooDeep();
// Whether the text nests deeper than maxJsonDepth anywhere, bracket by bracket, as parseJson
// judges it before parsing.
bool nestedTooDeep(std::string_view text);
[[noreturn]] void throwJsonError(std::string_view utf8, const nlohmann::json::exception& error);
// The text of the parser's error about a text (subject: "the answer", say): where the syntax
// breaks and what was expected there, quoting no byte of the text.
QString jsonErrorText(const nlohmann::json::exception& error, const QString& subject = QStringLiteral("the answer"));

// A text as it is, null as "null", every other value as its JSON text (2048.0 stays "2048.0").
QString jsonTextForm(const nlohmann::json& value);
// An optional sign and decimal digits, nothing else, within 64 bits; none for any other text.
std::optional<qint64> parseDecimalInt(const QString& text);

// The value itself when it is an object, otherwise nullptr.
const nlohmann::json* readMap(const nlohmann::json& value);
// The list inside a response that may wrap it under one of the keys (tried in order, also
// inside nested objects); an empty list when there is none. A list under an earlier key
// wins even when it is empty.
const nlohmann::json& readListPayload(const nlohmann::json& value, std::initializer_list<std::string_view> keys);
// The group a response names as current, or none.
std::optional<SyncGroup> readGroupPayload(const nlohmann::json& value);
// null gives none; an integer itself; anything else its text form parsed as a decimal integer.
std::optional<qint64> readInt(const nlohmann::json& value);

// The entry under key when it is present and not null, otherwise nullptr. value must be an object.
const nlohmann::json* presentEntry(const nlohmann::json& value, std::string_view key);

}
