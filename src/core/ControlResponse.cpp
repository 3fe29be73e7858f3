/*
 * Turns a reply into one line of JSON and back, and builds the ready-made replies. decode() first
 * hands the bytes to a strict reader that walks them once from left to right, its methods sharing
 * one position; a mismatch ends that attempt, and nlohmann::json then parses the same bytes from
 * the start. Both routes must yield the same values for the same reply, since the caller cannot
 * tell which one ran. The strict reader relies on the key order and spacing that encode()
 * produces, so a change to the format belongs in both.
 */
#include "core/ControlResponse.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>

namespace quenmar {

namespace {

// Reads replies in the one form the application writes them:
// {"status":N,"stdout":"…","stderr":"…"} and a newline. A capture of a long
// scrollback runs to megabytes, which the generic parser takes tens of
// milliseconds for, in every one of many clients at once; this reads at
// about the speed of a copy. Whatever it does not expect, it leaves to the
// generic parser, which has the last word.
class OwnForm {
public:
    explicit OwnForm(std::string_view bytes) : m_bytes(bytes) {}

    // Good for one call: a failed step leaves m_at midway and the response half filled, and both
    // are then dropped. The || chain stops at the first failure, which matters because escape()
    // may leave m_at beyond the end.
    std::optional<ControlResponse> read()
    {
        ControlResponse response;
        if (!literal(R"({"status":)") || !integer(response.status) || !literal(R"(,"stdout":)") ||
            !string(response.standardOutput) || !literal(R"(,"stderr":)") || !string(response.standardError) ||
            !literal("}"))
            return std::nullopt;
        // Takes the newline that encode() adds, or other JSON white space; anything else behind
        // the object, such as a second one, is refused.
        while (m_at < m_bytes.size() && std::string_view(" \t\n\r").find(m_bytes[m_at]) != std::string_view::npos)
            ++m_at;
        if (m_at != m_bytes.size())
            return std::nullopt;
        return response;
    }

private:
    // Past the end this gives 0, which the callers' tests reject as they do a real NUL: it is no
    // digit, no plain text, no continuation byte and no escape letter. That is why they can look
    // ahead without checking the length.
    unsigned byte(std::size_t ahead = 0) const
    {
        return m_at + ahead < m_bytes.size() ? static_cast<unsigned char>(m_bytes[m_at + ahead]) : 0;
    }

    bool literal(std::string_view text)
    {
        // substr() throws when m_at is greater than the size; equal to it is fine and gives an
        // empty view.
        if (!m_bytes.substr(m_at).starts_with(text))
            return false;
        m_at += text.size();
        return true;
    }

    // Plain JSON integers in range; fractions, exponents and leading zeros
    // go to the generic parser.
    bool integer(std::int32_t& value)
    {
        const bool negative = literal("-");
        const std::size_t start = m_at;
        std::int64_t number = 0;
        // Stops after eleven digits, one more than an int32 can need, so the sum cannot overflow
        // 64 bits and an overlong number still shows up as digits > 10.
        while (m_at - start < 11 && byte() >= '0' && byte() <= '9')
            number = number * 10 + (m_bytes[m_at++] - '0');
        const std::size_t digits = m_at - start;
        if (digits == 0 || digits > 10 || (digits > 1 && m_bytes[start] == '0'))
            return false;
        // The sign goes in before the range check, because -2147483648 is valid while 2147483648
        // is not.
        number = negative ? -number : number;
        if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
            return false;
        value = static_cast<std::int32_t>(number);
        return true;
    }

    bool string(std::string& out)
    {
        if (!literal("\""))
            return false;
        out.reserve(m_bytes.size() - m_at);
        for (;;) {
            const std::size_t start = m_at;
            // Collects a run of plain ASCII to append in one piece; this is where long replies
            // gain their speed.
            while (byte() >= 0x20 && byte() < 0x80 && byte() != '"' && byte() != '\\')
                ++m_at;
            out.append(m_bytes.substr(start, m_at - start));
            if (m_at >= m_bytes.size())
                return false;
            if (byte() == '"') {
                ++m_at;
                return true;
            }
            // What stops a run short of the closing quote is a backslash, a byte from 0x80 up or a
            // control character; the last is not allowed raw in a JSON string and is refused.
            const bool taken = byte() == '\\' ? escape(out) : byte() >= 0x80 && character(out);
            if (!taken)
                return false;
        }
    }

    // A character of two to four bytes, valid as UTF-8 (no overlong forms,
    // no surrogates, nothing past U+10FFFF), as the generic parser demands.
    bool character(std::string& out)
    {
        const unsigned lead = byte();
        std::size_t length = 0;
        // Bounds of the second byte, narrowed for four leads: E0 80 80 would be overlong, ED A0 80
        // is the surrogate U+D800, and F4 90 80 80 would be U+110000. Later bytes always range
        // from 80 to BF.
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : low;
            high = lead == 0xED ? 0x9F : high;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : low;
            high = lead == 0xF4 ? 0x8F : high;
        } else {
            return false;
        }
        if (byte(1) < low || byte(1) > high)
            return false;
        for (std::size_t i = 2; i < length; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                return false;
        out.append(m_bytes.substr(m_at, length));
        m_at += length;
        return true;
    }

    bool escape(std::string& out)
    {
        const char kind = static_cast<char>(byte(1));
        // Steps over the backslash and the letter before the letter is judged. If the backslash
        // was the last byte, m_at is now one past the end; kind is then 0, so the default case
        // fails before anything reads on.
        m_at += 2;
        switch (kind) {
        case '"': case '\\': case '/': out += kind; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': return unicode(out);
        default: return false;
        }
    }

    // \uXXXX, a surrogate pair as two of them.
    bool unicode(std::string& out)
    {
        const auto first = hex();
        // A low half may not come first; a high half must be followed at once by a second escape
        // holding a low one.
        if (!first || (*first >= 0xDC00 && *first <= 0xDFFF))
            return false;
        char32_t code = *first;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (!literal("\\u"))
                return false;
            const auto second = hex();
            if (!second || *second < 0xDC00 || *second > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (*second - 0xDC00);
        }
        append(out, code);
        return true;
    }

    // Reads exactly four digits of either case, and leaves m_at behind the last one.
    std::optional<char32_t> hex()
    {
        char32_t value = 0;
        for (int i = 0; i < 4; ++i, ++m_at) {
            const unsigned c = byte();
            const int digit = c >= '0' && c <= '9' ? int(c - '0')
                              : c >= 'a' && c <= 'f' ? int(c - 'a' + 10)
                              : c >= 'A' && c <= 'F' ? int(c - 'A' + 10)
                                                     : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return value;
    }

    // Writes a code point as UTF-8, six bits to each continuation byte. U+00FC takes the second
    // branch: 0xC0 | 3 and 0x80 | 0x3C give C3 BC. Surrogates must be paired beforehand, as
    // unicode() does.
    static void append(std::string& out, char32_t code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Not a copy: the caller's bytes must outlive the reader. The strings it returns are copies.
    const std::string_view m_bytes;
    std::size_t m_at = 0;
};

}  // namespace

ControlResponse ControlResponse::ok(std::string_view text)
{
    ControlResponse response;
    response.standardOutput = std::string(text);
    // "a" gains a newline, "a\n" stays as it is, and an empty text stays empty so that the client
    // prints no blank line.
    if (!text.empty() && !text.ends_with('\n'))
        response.standardOutput += '\n';
    return response;
}

ControlResponse ControlResponse::failure(std::string_view message)
{
    return ControlResponse{1, {}, "quenmar: " + std::string(message) + '\n'};
}

ControlResponse ControlResponse::invalidRequest()
{
    return failure("ungültige Anfrage");
}

ControlResponse ControlResponse::tooLong()
{
    return failure(tooLongText);
}

ControlResponse ControlResponse::quitting()
{
    return failure("Quenmar beendet sich");
}

ControlResponse ControlResponse::starting()
{
    // The client retries on this status and shows nothing of it, hence no
    // prefix.
    return ControlResponse{statusStarting, {}, "Quenmar startet noch\n"};
}

std::string ControlResponse::encode() const
{
    try {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        // ordered_json keeps this order of insertion; plain json would sort "stderr" before
        // "stdout", and decode() would fall back to the generic parser for each reply.
        object["status"] = status;
        object["stdout"] = standardOutput;
        object["stderr"] = standardError;
        // Terminal text may hold broken UTF-8; it goes out repaired.
        return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
    } catch (const std::exception&) {
        return "\n";
    }
}

ControlResult<ControlResponse> ControlResponse::decode(std::string_view bytes)
{
    if (auto read = OwnForm(bytes).read())
        return std::move(*read);
    const auto invalid = [] { return controlFailure("unlesbare Antwort von Quenmar"); };
    // With exceptions off, malformed input, the lone newline of a failed encode() included, comes
    // back as a discarded value.
    const nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return invalid();

    const auto status = document.find("status");
    const auto out = document.find("stdout");
    const auto err = document.find("stderr");
    if (status == document.end() || !status->is_number_integer() || out == document.end()
        || !out->is_string() || err == document.end() || !err->is_string())
        return invalid();

    // The parser keeps non-negative integers as unsigned. Read as signed, 18446744073709551615
    // would turn into -1 and pass the range check, so the sign is settled first and each case is
    // compared in its own type.
    const bool negative = status->is_number_unsigned() ? false : status->get<std::int64_t>() < 0;
    if (negative ? status->get<std::int64_t>() < std::numeric_limits<std::int32_t>::min()
                 : status->get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max())
        return invalid();

    return ControlResponse{static_cast<std::int32_t>(status->get<std::int64_t>()),
                           out->get<std::string>(), err->get<std::string>()};
}

}  // namespace quenmar
