/*
 * Keeps the time of the last quit as a decimal number in a small file and tells whether that time
 * is recent. writeQuitMarker and quitMarkerIsRecent share one conversion to seconds, so the age is
 * a plain difference. A missing or unreadable marker counts as not recent.
 */
#include "core/QuitMarker.h"

#include "core/AtomicFile.h"
#include "core/FileText.h"

#include <charconv>
#include <string>

namespace quenmar {

namespace {

double secondsSince1970(std::chrono::system_clock::time_point time)
{
    // Whole seconds and the fraction apart, so the fraction keeps its digits.
    const auto whole = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch());
    return static_cast<double>(whole.count()) +
           std::chrono::duration<double>(time.time_since_epoch() - whole).count();
}

}  // namespace

bool quitMarkerIsRecent(const std::filesystem::path& dataFolder, std::chrono::system_clock::time_point now)
{
    const std::optional<std::string> content = readFileText(dataFolder / QuitMarker::fileName);
    if (!content)
        return false;
    const std::string& text = *content;
    double written = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), written);
    // The number must fill the whole text; even a trailing newline makes the marker invalid.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return false;
    // A marker from the future, as after the clock was set back, has a negative age and is not
    // recent. An age of 599.9 seconds is recent, 600 is not.
    const double age = secondsSince1970(now) - written;
    return age >= 0 && age < static_cast<double>(QuitMarker::recentFor.count());
}

void removeQuitMarker(const std::filesystem::path& dataFolder)
{
    std::error_code ignored;
    std::filesystem::remove(dataFolder / QuitMarker::fileName, ignored);
}

void writeQuitMarker(const std::filesystem::path& dataFolder, std::chrono::system_clock::time_point now)
{
    // The shortest text that reads back as the same double, always with a fraction.
    char buffer[64];
    // Fixed notation rules out an exponent; a whole 1700000000 gets its ".0" below.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, secondsSince1970(now), std::chars_format::fixed);
    if (error != std::errc())
        return;
    std::string text(buffer, end);
    if (text.find('.') == std::string::npos)
        text += ".0";

    (void)writeFileAtomically(dataFolder / QuitMarker::fileName, text);
}

}  // namespace quenmar
