#pragma once

#include <string>
#include <vector>

namespace quenmar {

// Why a system call failed, in German words of our own for the common
// reasons (a missing file, a path through something that is no folder, no
// rights, a full or read-only disk …); nothing for a rarer one. The
// interface shows them through its translation.
const char* germanSystemReason(int error);

// The errors that have such words.
std::vector<int> commonSystemErrors();

// That text, or the system's own description of a rarer reason: for the
// command-line client and the extension host, which answer in German.
std::string systemErrorText(int error);

}  // namespace quenmar
