#include "terminal/InputScanner.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quenmar {

namespace {

// The parser keeps arguments as longs; only the low 31 bits count, the top
// one marks a ':' separator.
constexpr std::uint64_t kArgumentMissing = 0x7fffffff;
constexpr std::uint64_t kArgumentMore = 1u << 31;
constexpr std::uint64_t kArgumentMask = 0x7fffffff;

// Text goes to the emulator in pieces of at most this size: its text
// handler keeps four bytes of stack per byte of input it is given.
constexpr std::size_t kMaxText = 64 * 1024;
// Strings (titles, hyperlinks) up to this size are passed on only whole.
constexpr std::size_t kMaxHeldString = 4096;

bool isText(unsigned char c)
{
    return c >= 0x20 && c != 0x7f;
}

bool isPlain(unsigned char c)
{
    return c >= 0x20 && c < 0x7f;
}

// U+0080 to U+009F: C1 controls written as UTF-8 text.
bool isC1Character(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) == 0xc2 && at + 1 < bytes.size() &&
           static_cast<unsigned char>(bytes[at + 1]) >= 0x80 && static_cast<unsigned char>(bytes[at + 1]) < 0xa0;
}

// Whether the emulator's UTF-8 decoder is left inside a character after
// these bytes, given that it started outside one.
bool decoderLeftPending(std::string_view bytes)
{
    int remaining = 0;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80)
            remaining = 0;
        else if (c < 0xc0)
            remaining = std::max(remaining - 1, 0);
        else if (c < 0xe0)
            remaining = 1;
        else if (c < 0xf0)
            remaining = 2;
        else if (c < 0xf8)
            remaining = 3;
        else if (c < 0xfc)
            remaining = 4;
        else if (c < 0xfe)
            remaining = 5;
        // 0xfe and 0xff are replaced and leave the decoder as it was.
    }
    return remaining > 0;
}

}  // namespace

InputScanner::Step InputScanner::next(std::string_view bytes, bool repeatable)
{
    m_repeatable = repeatable;
    if (m_state == State::normal && isText(static_cast<unsigned char>(bytes.front())))
        return textStep(bytes);
    return otherStep(bytes);
}

bool InputScanner::plainModes() const
{
    return !m_singleShift && m_charsets[m_shift] != Charset::other && !m_decoderPending[m_shift] && !m_insert &&
           !m_origin && !m_protected;
}

InputScanner::Step InputScanner::textStep(std::string_view bytes)
{
    const std::size_t limit = std::min(bytes.size(), kMaxText);
    std::size_t plain = 0;
    while (plain < limit && isPlain(static_cast<unsigned char>(bytes[plain])))
        ++plain;
    if (plain == 0 && isC1Character(bytes, 0))
        return {.length = 2, .drop = true};
    std::size_t end = plain;
    while (end < limit && isText(static_cast<unsigned char>(bytes[end])) && !isC1Character(bytes, end))
        ++end;
    if (end == kMaxText && end < bytes.size()) {
        // Never cut a character in two.
        std::size_t cut = end;
        while (cut > end - 6 && cut > 1 && (static_cast<unsigned char>(bytes[cut]) & 0xc0) == 0x80)
            --cut;
        if ((static_cast<unsigned char>(bytes[cut]) & 0xc0) != 0x80)
            end = cut;
        plain = std::min(plain, end);
    }
    const Step step{.length = end, .text = true, .plainPrefix = plainModes() ? plain : 0};
    // Text that starts with an ASCII byte is decoded by the shifted-in set's
    // decoder, which may then stop inside a character; text that starts
    // with any other byte goes to a decoder of its own.
    if (static_cast<unsigned char>(bytes.front()) < 0x80 && m_charsets[m_shift] == Charset::utf8)
        m_decoderPending[m_shift] = decoderLeftPending(bytes.substr(plain, end - plain));
    return step;
}

InputScanner::Step InputScanner::otherStep(std::string_view bytes)
{
    constexpr std::size_t none = std::string_view::npos;
    std::size_t escapeAt = none;
    State beforeEscape = m_state;
    std::size_t stringAt = none;
    State beforeString = m_state;
    std::size_t i = 0;
    for (; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (m_state == State::normal && isText(c))
            break;
        if (m_state == State::string && c == 0x1b && i + 1 == bytes.size() && stringAt == none)
            return i == 0 ? Step{.length = 1, .hold = true} : Step{.length = i};
        if (c == 0x1b) {
            escapeAt = i;
            beforeEscape = m_state;
        }
        const State before = m_state;
        const Verdict verdict = advance(c);
        if (m_state == State::string && before != State::string) {
            stringAt = escapeAt;
            beforeString = beforeEscape;
        }
        if (verdict == Verdict::pass) {
            if (std::exchange(m_stepEnds, false))
                return {.length = i + 1, .ask = std::exchange(m_ask, Step::Ask::nothing)};
            continue;
        }
        // The byte comes again at the start of the next step, with the state
        // as it was before it.
        if (i > 0)
            return {.length = i};
        if (verdict == Verdict::cancel)
            m_state = State::normal;
        return {.length = 1, .drop = true, .cancel = verdict == Verdict::cancel};
    }
    // A string that has not ended waits whole for its end: the emulator
    // keeps only what comes in the piece that ends it.
    const bool inString = m_state == State::string || m_state == State::escapeInString;
    if (i == bytes.size() && inString && stringAt != none && bytes.size() - stringAt <= kMaxHeldString) {
        m_state = beforeString;
        return stringAt > 0 ? Step{.length = stringAt} : Step{.length = bytes.size(), .hold = true};
    }
    return {.length = i};
}

InputScanner::Verdict InputScanner::advance(unsigned char c)
{
    // Between the escape and the backslash that end a string, these move
    // the emulator's idea of where the string started past its end.
    if (m_state == State::escapeInString && (c == 0x7f || (c < 0x20 && c != 0x18 && c != 0x1a && c != 0x1b)))
        return Verdict::drop;
    if (c == 0x00 || c == 0x7f)
        return Verdict::pass;
    if (c == 0x18 || c == 0x1a) {
        m_state = State::normal;
        return Verdict::pass;
    }
    if (c == 0x1b) {
        m_intermediates = 0;
        m_state = m_state == State::string ? State::escapeInString : State::escape;
        return Verdict::pass;
    }
    if (c < 0x20 && !(c == 0x07 && m_state == State::string)) {
        control(c);
        return Verdict::pass;
    }
    switch (m_state) {
    case State::escapeInString:
        if (c == 0x5c) {
            m_state = State::normal;
            return Verdict::pass;
        }
        m_state = State::escape;
        [[fallthrough]];
    case State::escape:
        if (c == 0x5b) {
            m_leaders = 0;
            m_state = State::csiLeader;
        } else if (c == 0x5d || c == 0x50) {
            m_state = State::string;
        } else if (c >= 0x20 && c <= 0x2f) {
            if (m_intermediates < maxIntermediates && m_intermediates++ == 0)
                m_firstIntermediate = c;
        } else if (m_intermediates == 0 && c >= 0x40 && c < 0x60) {
            control(c + 0x40);
            m_state = State::normal;
        } else if (c >= 0x30 && c < 0x7f) {
            escapeDone(c);
            m_state = State::normal;
        }
        return Verdict::pass;
    case State::csiLeader:
        if (c >= 0x3c && c <= 0x3f) {
            if (m_leaders < maxIntermediates && m_leaders++ == 0)
                m_leader = c;
            return Verdict::pass;
        }
        m_argumentIndex = 0;
        m_firstArgument = kArgumentMissing;
        m_state = State::csiArguments;
        [[fallthrough]];
    case State::csiArguments:
        if (c >= '0' && c <= '9') {
            if (m_argumentIndex == 0) {
                if (m_firstArgument == kArgumentMissing)
                    m_firstArgument = 0;
                m_firstArgument = m_firstArgument * 10 + (c - '0');
            }
            return Verdict::pass;
        }
        if (c == ':' || c == ';') {
            // One more separator would write past the parser's arguments.
            if (m_argumentIndex + 1 >= maxArguments)
                return Verdict::drop;
            if (c == ':' && m_argumentIndex == 0)
                m_firstArgument |= kArgumentMore;
            ++m_argumentIndex;
            return Verdict::pass;
        }
        m_intermediates = 0;
        m_state = State::csiIntermediate;
        [[fallthrough]];
    case State::csiIntermediate:
        if (c >= 0x20 && c <= 0x2f) {
            if (m_intermediates < maxIntermediates && m_intermediates++ == 0)
                m_firstIntermediate = c;
            return Verdict::pass;
        }
        if (c >= 0x40 && c <= 0x7e && !csiDone(c))
            return Verdict::cancel;
        m_state = State::normal;
        return Verdict::pass;
    case State::string:
        if (c == 0x07)
            m_state = State::normal;
        return Verdict::pass;
    case State::normal:
        return Verdict::pass;
    }
    return Verdict::pass;
}

void InputScanner::control(unsigned char c)
{
    switch (c) {
    case 0x0e: m_shift = 1; break;
    case 0x0f: m_shift = 0; break;
    case 0x8e:
    case 0x8f: m_singleShift = true; break;
    default: break;
    }
}

void InputScanner::escapeDone(unsigned char final)
{
    if (m_intermediates == 1 && std::strchr("()*+", m_firstIntermediate) != nullptr) {
        // Sets the emulator does not know leave the designation as it was.
        const int set = m_firstIntermediate - '(';
        if (final == 'B' || final == '0' || final == 'A') {
            m_charsets[set] = final == 'B' ? Charset::ascii : Charset::other;
            m_decoderPending[set] = false;
        }
        return;
    }
    if (m_intermediates != 0)
        return;
    switch (final) {
    case 'c': reset(); break;
    case '7': cursorSaved(); break;
    case '8': cursorRestored(); break;
    case 'n': m_shift = 2; break;
    case 'o': m_shift = 3; break;
    default: break;
    }
}

bool InputScanner::csiDone(unsigned char final)
{
    // The emulator ignores sequences with more than one leader or
    // intermediate byte, or with ones it does not know.
    if (m_leaders > 1 || (m_leaders == 1 && m_leader != '?' && m_leader != '>'))
        return true;
    if (m_intermediates > 1 || (m_intermediates == 1 && std::strchr(" \"$'", m_firstIntermediate) == nullptr))
        return true;
    const unsigned char leader = m_leaders == 1 ? m_leader : 0;
    const unsigned char intermediate = m_intermediates == 1 ? m_firstIntermediate : 0;
    const std::uint64_t value = m_firstArgument & kArgumentMask;
    const bool missing = value == kArgumentMissing;
    if (leader == 0 && intermediate == 0 && final == 'b')
        return m_repeatable;
    const bool setOrReset = intermediate == 0 && (final == 'h' || final == 'l');
    if (setOrReset && leader == 0 && !missing && value == 4)
        m_insert = final == 'h';
    else if (setOrReset && leader == '?' && !missing && value == 6)
        m_origin = final == 'h';
    else if (setOrReset && leader == '?' && !missing && value == 7)
        m_autowrap = final == 'h';
    else if (setOrReset && leader == '?' && !missing && (value == 1048 || value == 1049)) {
        if (final == 'h')
            cursorSaved();
        else
            cursorRestored();
        // Leaving the alternate screen puts back a cursor the screen may
        // need to move before anything else runs.
        m_stepEnds = m_stepEnds || (value == 1049 && final == 'l');
    } else if (leader == 0 && intermediate == 0 && final == 'J' && !missing && value == 3) {
        // The emulator ignores it: the scrollback is the screen's.
        m_stepEnds = true;
        m_ask = Step::Ask::eraseScrollback;
    } else if (leader == 0 && intermediate == '"' && final == 'q') {
        const std::uint64_t protection = missing ? 0 : value;
        if (protection == 0 || protection == 2)
            m_protected = false;
        else if (protection == 1)
            m_protected = true;
    }
    return true;
}

void InputScanner::cursorSaved()
{
    m_savedOrigin = m_origin;
}

void InputScanner::cursorRestored()
{
    if (m_savedOrigin == m_origin)
        return;
    m_origin = m_savedOrigin;
    m_stepEnds = true;
    m_ask = Step::Ask::setOriginMode;
}

void InputScanner::reset()
{
    m_charsets.fill(Charset::utf8);
    m_decoderPending.fill(false);
    m_shift = 0;
    m_insert = false;
    m_origin = false;
    m_savedOrigin = false;
    m_autowrap = true;
    m_protected = false;
    m_singleShift = false;
}

}  // namespace quenmar
