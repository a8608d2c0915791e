/*
 * Reads a JSON text in one forward pass by recursive descent and reports what it finds to a SAX
 * handler. A result of false means only that the scan stopped, with no reason or position and no
 * parse_error event. The handler may have received events by then, so the caller must discard what
 * was collected before reading the text another way. Strings, keys and the spelling of doubles
 * share one buffer, which the next of them overwrites.
 */
#include "service/json_quick_scan.h"

#include "service/json_readers.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace dovetrail {

namespace {

using Sax = nlohmann::json_sax<nlohmann::json>;

// The value SAX handlers take for a size not known in advance; JSON text does not announce how
// many elements follow.
constexpr std::size_t unknownSize = std::size_t(-1);

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code point must be at most 0x10FFFF and no surrogate, which escape() ensures. U+AC00 takes
// the three-byte branch and becomes EA B0 80.
void appendUtf8(std::string& out, char32_t codepoint)
{
    if (codepoint < 0x80) {
        out += char(codepoint);
    } else if (codepoint < 0x800) {
        out += char(0xC0 | (codepoint >> 6));
        out += char(0x80 | (codepoint & 0x3F));
    } else if (codepoint < 0x10000) {
        out += char(0xE0 | (codepoint >> 12));
        out += char(0x80 | ((codepoint >> 6) & 0x3F));
        out += char(0x80 | (codepoint & 0x3F));
    } else {
        out += char(0xF0 | (codepoint >> 18));
        out += char(0x80 | ((codepoint >> 12) & 0x3F));
        out += char(0x80 | ((codepoint >> 6) & 0x3F));
        out += char(0x80 | (codepoint & 0x3F));
    }
}

// Each reading method starts at the first character of its item and, on success, leaves at_ just
// behind it. After false the position means nothing and the scan is over. The text and the handler
// are only referred to, so both must outlive the scanner, and an instance serves one scan.
class QuickScanner {
public:
    QuickScanner(std::string_view text, Sax& handler)
        : at_(text.data()), end_(text.data() + text.size()), handler_(handler)
    {
    }

    bool document()
    {
        skipSpace();
        if (!value())
            return false;
        skipSpace();
        // Anything but white space after the value fails the scan, so "1 2" is refused.
        return at_ == end_;
    }

private:
    void skipSpace()
    {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t'))
            ++at_;
    }

    // Moves on only when the character matches, so it serves for optional characters as well as
    // required ones.
    bool take(char c)
    {
        if (at_ == end_ || *at_ != c)
            return false;
        ++at_;
        return true;
    }

    bool value()
    {
        if (at_ == end_)
            return false;
        // The first character alone decides the kind of value. A handler that returns false ends
        // the scan just as malformed text does.
        switch (*at_) {
        case '{': return object();
        case '[': return array();
        case '"': return string() && handler_.string(text_);
        case 't': return literal("true") && handler_.boolean(true);
        case 'f': return literal("false") && handler_.boolean(false);
        case 'n': return literal("null") && handler_.null();
        default: return number();
        }
    }

    // The length is compared first so that the view never reaches past the end. Letters after the
    // word are left for the caller: "truex" fails at the "x", where a comma, a closing character
    // or the end is due.
    bool literal(std::string_view word)
    {
        if (std::size_t(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    bool object()
    {
        ++at_;
        const auto member = [this] {
            // The key must go to the handler before value() runs, since a string value reuses
            // text_.
            if (at_ == end_ || *at_ != '"' || !string() || !handler_.key(text_))
                return false;
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            return value();
        };
        // The level is counted before the start event, so nesting beyond maxJsonDepth is refused
        // unreported and the recursion stays bounded. elements() takes the level back: in
        // [[1],[2]] the depth goes 1, 2, 1, 2, 1, 0.
        return ++depth_ <= maxJsonDepth && handler_.start_object(unknownSize) && elements('}', member)
               && handler_.end_object();
    }

    bool array()
    {
        ++at_;
        return ++depth_ <= maxJsonDepth && handler_.start_array(unknownSize)
               && elements(']', [this] { return value(); }) && handler_.end_array();
    }

    // Reads the comma-separated elements up to and with the closing character, then leaves the level.
    template <typename Element>
    bool elements(char close, const Element& element)
    {
        skipSpace();
        // Only a container that closes at once may be empty. After a comma an element is required:
        // in "[1,]" value() meets the "]" and number() refuses it.
        if (!take(close)) {
            do {
                skipSpace();
                if (!element())
                    return false;
                skipSpace();
            } while (take(','));
            if (!take(close))
                return false;
        }
        --depth_;
        return true;
    }

    // Reads the string at the opening quote into text_.
    bool string()
    {
        ++at_;
        text_.clear();
        for (;;) {
            // Plain ASCII is copied a run at a time; the run ends at a quote, a backslash, a
            // control character or a byte of a multi-byte sequence.
            const char* plain = at_;
            while (at_ != end_ && static_cast<unsigned char>(*at_) >= 0x20 && static_cast<unsigned char>(*at_) < 0x80
                   && *at_ != '"' && *at_ != '\\')
                ++at_;
            text_.append(plain, std::size_t(at_ - plain));
            if (at_ == end_)
                return false;
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                ++at_;
                return true;
            }
            // JSON allows control characters in a string only as escapes, so a raw line break or
            // tab fails.
            if (c < 0x20)
                return false;
            if (!(c == '\\' ? escape() : multiByte()))
                return false;
        }
    }

    bool escape()
    {
        if (++at_ == end_)
            return false;
        const char c = *at_++;
        switch (c) {
        case '"': text_ += '"'; return true;
        case '\\': text_ += '\\'; return true;
        case '/': text_ += '/'; return true;
        case 'b': text_ += '\b'; return true;
        case 'f': text_ += '\f'; return true;
        case 'n': text_ += '\n'; return true;
        case 'r': text_ += '\r'; return true;
        case 't': text_ += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        const int first = codeUnit();
        // Refuses bad hex digits and a low surrogate that has no high one before it.
        if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF))
            return false;
        if (first < 0xD800 || first > 0xDBFF) {
            appendUtf8(text_, char32_t(first));
            return true;
        }
        // A high surrogate is half a character, so the escape of its low half must follow
        // directly.
        if (!take('\\') || !take('u'))
            return false;
        const int second = codeUnit();
        // The -1 of a failed codeUnit() is below 0xDC00 and is caught here too.
        if (second < 0xDC00 || second > 0xDFFF)
            return false;
        // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        appendUtf8(text_, 0x10000 + ((char32_t(first) - 0xD800) << 10) + (char32_t(second) - 0xDC00));
        return true;
    }

    // The four hex digits of a \u escape; -1 when they are not.
    int codeUnit()
    {
        if (end_ - at_ < 4)
            return -1;
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(*at_++);
            if (digit < 0)
                return -1;
            // The digits of 00e9 build up as 0, 0, 14 and 14 * 16 + 9 = 233.
            unit = unit * 16 + digit;
        }
        return unit;
    }

    // One well-formed UTF-8 sequence (RFC 3629), copied as it is.
    bool multiByte()
    {
        const auto lead = static_cast<unsigned char>(*at_);
        int continuation = 0;
        // Only the first continuation byte has narrower limits. They shut out overlong forms after
        // E0 and F0, surrogates after ED and code points above 0x10FFFF after F4. Leads C0 and C1
        // could only begin overlong forms, and those from F5 lie beyond Unicode.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // Equality fails as well because the lead byte is still counted: two continuation bytes
        // need three bytes left.
        if (end_ - at_ <= continuation)
            return false;
        for (int i = 1; i <= continuation; ++i) {
            const auto byte = static_cast<unsigned char>(at_[i]);
            if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF))
                return false;
        }
        text_.append(at_, std::size_t(continuation + 1));
        at_ += continuation + 1;
        return true;
    }

    // At least one digit is required, which refuses "-", "1." and "1e".
    bool digits()
    {
        if (at_ == end_ || !isDigit(*at_))
            return false;
        while (at_ != end_ && isDigit(*at_))
            ++at_;
        return true;
    }

    // Numbers are told apart as nlohmann's lexer does: an integer token is signed when negative,
    // unsigned otherwise, and a double when it has a fraction or an exponent or does not fit.
    bool number()
    {
        const char* start = at_;
        const bool negative = take('-');
        // A leading zero must stand alone: "0", "-0" and "0.5" pass, "012" does not.
        if (take('0')) {
            if (at_ != end_ && isDigit(*at_))
                return false;
        } else if (!digits()) {
            return false;
        }
        bool integer = true;
        if (take('.')) {
            integer = false;
            if (!digits())
                return false;
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            integer = false;
            ++at_;
            // At most one sign is taken, so "1e+-5" fails at the digits.
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        if (integer) {
            std::uint64_t magnitude = 0;
            // The sign is skipped and the magnitude read unsigned, because that of the lowest
            // 64-bit integer, 9223372036854775808, does not fit the signed type. For the same
            // reason that value is passed as min() below and not made by negation.
            const auto [end, error] = std::from_chars(start + (negative ? 1 : 0), at_, magnitude);
            if (error == std::errc() && !negative)
                return handler_.number_unsigned(magnitude);
            constexpr auto limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
            if (error == std::errc() && magnitude <= limit)
                return handler_.number_integer(magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                                                  : -std::int64_t(magnitude));
        }
        // Integers too large for 64 bits arrive here as well: 18446744073709551616 overflows above
        // and is reported as a double.
        double value = 0;
        const auto [end, error] = std::from_chars(start, at_, value);
        // A number outside the range of double, such as 1e999, stops the scan and is not rounded
        // to infinity or zero.
        if (error != std::errc() || end != at_)
            return false;
        // The handler gets the number's original spelling along with its value.
        text_.assign(start, std::size_t(at_ - start));
        return handler_.number_float(value, text_);
    }

    const char* at_;
    const char* end_;
    Sax& handler_;
    int depth_ = 0;
    std::string text_;
};

}

bool scanJsonQuickly(std::string_view text, nlohmann::json_sax<nlohmann::json>& handler)
{
    return QuickScanner(text, handler).document();
}

}
