#pragma once

#include "core/Error.h"

#include <sys/types.h>

#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quenmar {

// What happens to a child's standard error.
enum class StderrMode {
    merge,    // joins standard output in one pipe; `errorOutput` stays empty
    discard,  // goes to the null device
    capture,  // has a pipe of its own and comes back as `errorOutput`
};

// Lets a process that is about to end stop new programs from starting: once
// `close` has returned, every start through the gate fails, and every start
// before it has its child in place, so one sweep over the process's children
// reaches them all. Programs started in their own process group are known
// to the gate until they are reaped, so that their groups, with whatever
// left the process tree, can be killed as well.
class StartGate {
public:
    void close()
    {
        std::lock_guard guard(m_lock);
        m_closed = true;
    }
    // Kills the group of every program in one that has not been reaped yet.
    void killGroups();

private:
    friend class ProgramStart;
    friend class ProgramGroup;
    std::mutex m_lock;
    bool m_closed = false;
    std::set<pid_t> m_groups;
};

// One run of a program given by its path; no search path is consulted.
struct ProgramRequest {
    std::string executable;
    std::vector<std::string> arguments;
    std::optional<std::vector<std::string>> environment;  // "NAME=value"; nothing: this process's own
    std::optional<std::string> workingFolder;              // nothing: this process's own
    double timeLimit = std::numeric_limits<double>::infinity();  // seconds; infinite: never ended
    StderrMode stderrMode = StderrMode::merge;
    // Fed to the child's standard input, which is then closed. Empty: the
    // child reads the null device.
    std::string standardInput;
    StartGate* gate = nullptr;  // optional
    // The child leads a process group of its own, and the whole group is
    // killed at the time limit, past the output limit and once the child has
    // ended: nothing it started outlives the run.
    bool ownProcessGroup = false;
    // Bytes of standard output and error together; past it the run ends.
    std::size_t outputLimit = std::numeric_limits<std::size_t>::max();
};

// How the program ended and the bytes it printed, undecoded.
struct ProgramOutput {
    int status = 0;  // the exit code, or the number of the signal that ended it
    std::string output;
    std::string errorOutput;
    bool timedOut = false;  // killed at the time limit
    bool outputTooLong = false;  // killed past the output limit; the output is cut there
};

// Starts the program and blocks the calling thread until it has ended. At the
// time limit the child (not its descendants, unless it has a group of its
// own) is killed and the output read
// until then is returned. Once the child has exited, descendants still
// holding its output open are not waited for. The error is a failure to start
// the program, with the system's description in `Error::message` of the
// form "„program“ ließ sich nicht starten: <reason>"; a non-zero status is
// not an error. Needs no Qt, so the extension host uses it as well.
Result<ProgramOutput> runProgram(const ProgramRequest& request);

}  // namespace quenmar
