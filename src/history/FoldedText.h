#pragma once

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

// Text folded for the history search: decomposed (NFD), combining marks
// dropped and case folded, the same in every locale, so "Café", "café" and
// "cafe" fold alike. Kept as UTF-8 with its user-perceived characters.
class FoldedText {
public:
    FoldedText() = default;
    // Folds `utf8` and splits the result into user-perceived characters.
    explicit FoldedText(std::string_view utf8);

    // Only the folded bytes, for plain byte searches.
    static std::string fold(std::string_view utf8);
    // The same, appended to `to`, straight from UTF-16.
    static void appendFolded(std::string& to, QStringView text);

    // The user-perceived character of `utf8` (as typed, counted from 0) at
    // which the first occurrence of `foldedTerm` in its folding begins.
    static std::optional<std::size_t> findCharacter(std::string_view utf8, std::string_view foldedTerm);

    const std::string& bytes() const { return m_bytes; }
    std::size_t size() const { return m_starts.empty() ? m_bytes.size() : m_starts.size() - 1; }
    bool isEmpty() const { return m_bytes.empty(); }
    std::string_view character(std::size_t index) const
    {
        if (m_starts.empty())
            return std::string_view(m_bytes).substr(index, 1);
        return std::string_view(m_bytes).substr(m_starts[index], m_starts[index + 1] - m_starts[index]);
    }

private:
    std::string m_bytes;
    // Byte offsets where characters begin, and the end; empty when every
    // character is one byte.
    std::vector<std::uint32_t> m_starts;
};

}  // namespace quenmar
