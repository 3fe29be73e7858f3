// Feeds arbitrary program output, in pieces of varying size, to two
// terminal screens: one that writes plain text straight into its rows and
// one that leaves everything to the emulator. Neither may crash or hang, and
// both must end up showing the same, with the same rows continued.
#include "terminal/TerminalScreen.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool sameCells(const quenmar::TerminalScreen& a, const quenmar::TerminalScreen& b)
{
    if (a.lineCount() != b.lineCount() || a.cursorRow() != b.cursorRow() || a.cursorColumn() != b.cursorColumn())
        return false;
    for (int line = 0; line < a.lineCount(); ++line) {
        if (a.isContinuation(line) != b.isContinuation(line))
            return false;
        const auto left = a.lineCells(line);
        const auto right = b.lineCells(line);
        for (std::size_t col = 0; col < left.size(); ++col)
            if (left[col].chars != right[col].chars || left[col].width != right[col].width ||
                left[col].protectedCell != right[col].protectedCell || !(left[col].pen == right[col].pen))
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const int rows = 1 + data[0] % 12;
    const int columns = 1 + data[1] % 50;
    const std::size_t piece = 1 + data[2] % 64;
    const std::string_view output(reinterpret_cast<const char*>(data) + 3, size - 3);
    quenmar::TerminalScreen direct(rows, columns, 30);
    quenmar::TerminalScreen reference(rows, columns, 30);
    reference.setDirectText(false);
    for (std::size_t at = 0; at < output.size(); at += piece) {
        direct.feed(output.substr(at, piece));
        reference.feed(output.substr(at, piece));
    }
    if (!sameCells(direct, reference))
        std::abort();
    return 0;
}
