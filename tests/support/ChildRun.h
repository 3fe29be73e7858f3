#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quenmar::test {

struct ChildResult {
    std::optional<int> exitStatus;  // absent when the child was still running at the limit
    std::string output;             // standard output and error, merged
    int pid = 0;
};

// Runs a program with its output captured. When it is still running after
// `limit`, it is left running when `keepRunning` is set (the caller ends it),
// else killed.
ChildResult runChild(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                     bool keepRunning = false);

}  // namespace quenmar::test
