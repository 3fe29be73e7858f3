// Splits arbitrary bytes at NUL into command words, as a shell would hand
// them over, and runs the command parser and its helpers on them.
#include "core/ControlParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    if (size == 0)
        words.clear();

    const auto command = quenmar::parseControlCommand(words);
    if (!command && command.error().message.empty())
        std::abort();

    for (const std::string& word : words) {
        const auto color = quenmar::normalizeColor(word);
        if (color && (!*color || (*color)->size() != 7 || (*color)->front() != '#'))
            std::abort();
        if (!word.starts_with('~') && !quenmar::resolveFolderArgument(word, "/base").starts_with('/'))
            std::abort();
    }
    return 0;
}
