/*
 * Turns the callbacks of a nlohmann SAX parse into a flat list of lines, so that two parses
 * compare as plain vectors. A callback for a value or a bracket appends one line and returns true,
 * which lets the parser go on. The error callback adds no line: it sets a flag and returns false
 * to stop, and the lines logged before it stay.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dovetrail::test {

// Every event a SAX reader sends, as a line of text, to compare two readers of one text. A
// double is kept by its bits, so -0.0 and 0.0 differ, as their text forms do.
class JsonEventLog final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<std::string> events;
    bool failed = false;

    bool null() override { return add("null"); }
    bool boolean(bool value) override { return add(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return add("integer " + std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add("unsigned " + std::to_string(value)); }
    // The bits are written as 16 hex digits, so 1.0 gives "double 3ff0000000000000". The number's
    // source text is ignored: 1.0 and 1.00 log alike.
    bool number_float(number_float_t value, const string_t&) override
    {
        char bits[24];
        std::snprintf(bits, sizeof bits, "%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
        return add(std::string("double ") + bits);
    }
    bool string(string_t& value) override { return add("string " + value); }
    bool binary(binary_t&) override { return add("binary"); }
    bool start_object(std::size_t size) override { return add("{ " + std::to_string(size)); }
    bool key(string_t& value) override { return add("key " + value); }
    bool end_object() override { return add("}"); }
    bool start_array(std::size_t size) override { return add("[ " + std::to_string(size)); }
    bool end_array() override { return add("]"); }
    // Position and message are dropped, so comparing two logs shows only whether both failed.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        failed = true;
        return false;
    }

private:
    bool add(std::string event)
    {
        events.push_back(std::move(event));
        return true;
    }
};

}
