#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quenmar {

// Follows a program's output through the same states as the emulator's
// parser (libvterm 0.1), a step ahead of it, for two reasons:
// - some input breaks that emulator, so it never gets it: a control sequence
//   with more than 16 arguments (it writes past its argument array) loses the
//   extra ones; a repeat (REP) while the last character printed has no width
//   (it loops for ever) is cancelled; C1 control characters sent as UTF-8
//   text (it gives them width -1 and moves the cursor off the screen) are
//   dropped; a string (a title, say) reaches it whole, as it keeps only the
//   part that came in the same piece as the end; of a longer one, the
//   escape that starts its end (ESC \\) never comes last in a piece (with
//   the backslash first in the next piece, it reads before that piece),
//   and control characters between that escape and the backslash are
//   dropped for the same reason;
// - runs of plain ASCII text that the emulator would print exactly as they
//   stand can be written to the screen directly, which is most of what a
//   program prints. For that the scanner tracks the few modes that change
//   how text is printed: character sets and shifts, insert mode, origin mode,
//   protected characters, and an unfinished UTF-8 sequence in the decoder.
class InputScanner {
public:
    struct Step {
        std::size_t length = 0;  // bytes of the input this step covers
        bool drop = false;       // bytes the emulator must not see
        bool cancel = false;     // with drop: the sequence they end is cancelled
        bool text = false;       // printable text, all of it for one call of the emulator's text handler
        bool hold = false;       // the rest of the input must wait for more
        // For text: the number of leading bytes that are printable ASCII the
        // emulator would print unchanged, in the order given.
        std::size_t plainPrefix = 0;
        // What the sequence that ends the step asks of the screen beyond
        // what the emulator does.
        enum class Ask : std::uint8_t { nothing, eraseScrollback, setOriginMode };
        Ask ask = Ask::nothing;
    };

    // The next step of `bytes` (never empty). Consecutive calls must get the
    // input in order, each starting where the last step ended, and every
    // step must have reached the emulator before the next call.
    // `repeatable`: whether the last character the emulator printed as text
    // took at least one column.
    Step next(std::string_view bytes, bool repeatable);

    // Whether plain text may be written without the emulator at all (false
    // once sequences came that this scanner does not follow exactly).
    bool plainModes() const;
    // Whether cursor addresses count from the scroll region's margins.
    // Restoring a saved cursor restores it, which the emulator does not:
    // the step ends there, asking for it (setOriginMode).
    bool originMode() const { return m_origin; }
    // Whether text wraps at the right margin (DECAWM).
    bool autowrap() const { return m_autowrap; }

private:
    enum class State : std::uint8_t { normal, escape, csiLeader, csiArguments, csiIntermediate, string, escapeInString };
    enum class Charset : std::uint8_t { utf8, ascii, other };
    static constexpr int maxIntermediates = 15;
    static constexpr int maxArguments = 16;

    Step textStep(std::string_view bytes);
    Step otherStep(std::string_view bytes);
    enum class Verdict : std::uint8_t { pass, drop, cancel };
    Verdict advance(unsigned char c);
    void control(unsigned char c);
    void escapeDone(unsigned char final);
    // The cursor saved or restored (DECSC, DECRC, and around the alternate
    // screen) with its origin mode.
    void cursorSaved();
    void cursorRestored();
    // Returns false when the emulator must not run the sequence.
    bool csiDone(unsigned char final);
    void reset();

    State m_state = State::normal;
    bool m_repeatable = false;
    // The sequence being read: its intermediates, leader and first argument.
    int m_intermediates = 0;
    unsigned char m_firstIntermediate = 0;
    int m_leaders = 0;
    unsigned char m_leader = 0;
    int m_argumentIndex = 0;
    std::uint64_t m_firstArgument = 0;

    std::array<Charset, 4> m_charsets{};
    std::array<bool, 4> m_decoderPending{};
    int m_shift = 0;  // which set prints bytes below 0x80
    bool m_insert = false;
    bool m_origin = false;
    bool m_savedOrigin = false;
    bool m_autowrap = true;
    bool m_protected = false;
    bool m_singleShift = false;  // not followed: plain text waits for a reset
    // The step ends after this sequence, so that what the screen does
    // about it comes before what follows.
    bool m_stepEnds = false;
    Step::Ask m_ask = Step::Ask::nothing;
};

}  // namespace quenmar
