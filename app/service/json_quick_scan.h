#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace dovetrail {

// Streams the events of a JSON text to handler exactly as nlohmann's SAX parser would, for the
// texts it reads itself: well-formed UTF-8 JSON without a byte order mark, nested at most
// maxJsonDepth levels, every number within a double's range. It does so several times faster,
// since it needs no token history for error messages. For any other text it stops and returns
// false, having sent part of the events: the caller starts again with nlohmann's parser, which
// then gives the error, if any, in its own words.
bool scanJsonQuickly(std::string_view text, nlohmann::json_sax<nlohmann::json>& handler);

}
