/*
 * Finds a process's children through /proc and kills its descendants by walking down recursively.
 */
#include "core/ProcessTree.h"

#include "core/FileText.h"

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <string>

namespace quenmar {

namespace {

constexpr std::size_t maximumChildren = 256;

// Reads "12 34 " as 12 and 34. A number too large for int is skipped, as from_chars still moves
// past its digits; text that is no number ends the loop, which could not advance otherwise.
void appendNumbers(const std::string& text, std::vector<int>& out)
{
    const char* position = text.data();
    const char* end = text.data() + text.size();
    while (position < end) {
        while (position < end && (*position == ' ' || *position == '\n'))
            ++position;
        int value = 0;
        const auto [next, error] = std::from_chars(position, end, value);
        if (next == position)
            break;
        if (error == std::errc() && value > 0)
            out.push_back(value);
        position = next;
    }
}

}  // namespace

std::vector<int> childProcessIds(int pid)
{
    std::vector<int> children;
    if (pid <= 0)
        return children;
    const std::string tasksPath = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = ::opendir(tasksPath.c_str());
    if (!tasks)
        return children;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        // A thread may end between the listing and this read; its list is then left out and the
        // others still count.
        if (const auto list = readFileText(tasksPath + "/" + task->d_name + "/children"))
            appendNumbers(*list, children);
    }
    ::closedir(tasks);
    return children;
}

void killProcessTree(int pid)
{
    std::vector<int> children = childProcessIds(pid);
    children.resize(std::min(children.size(), maximumChildren));
    for (const int child : children) {
        // The child's own children must be found while it lives: once it is dead they get a new
        // parent and are no longer listed under it.
        killProcessTree(child);
        ::kill(child, SIGKILL);
    }
}

}  // namespace quenmar
