// Takes the instance lock of the data folder named by its one argument and
// says on standard output what it found: "frei" (it holds the lock now),
// "läuft <pid>" or "fremd". Keeps the lock until standard input ends. The
// tests copy it under the program's name, or another, into any folder.
#include "core/InstanceLock.h"

#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const quenmar::InstanceLock outcome = quenmar::acquireInstanceLock(argv[1]);
    std::string line = "frei";
    if (outcome.runningInstance)
        line = "läuft " + std::to_string(*outcome.runningInstance);
    else if (outcome.heldByStranger)
        line = "fremd";
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
