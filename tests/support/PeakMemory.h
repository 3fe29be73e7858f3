#pragma once

#include <QtGlobal>

#include <fstream>
#include <sstream>
#include <string>

namespace quenmar::test {

// The peak of this process's resident memory, as the kernel counts it: a
// bound on what a test's work held at any moment, however briefly.
class PeakMemory {
public:
    // Starts counting the peak from the memory resident now.
    PeakMemory()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        m_start = current("VmRSS:");
    }

    // How far the peak rose above the start, in bytes.
    qint64 rise() const { return current("VmHWM:") - m_start; }

private:
    static qint64 current(const char* field)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(field, 0) == 0) {
                std::istringstream words(line.substr(std::string(field).size()));
                qint64 kilobytes = 0;
                words >> kilobytes;
                return kilobytes * 1024;
            }
        }
        return 0;
    }

    qint64 m_start = 0;
};

}  // namespace quenmar::test
