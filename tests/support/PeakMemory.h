#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace quenmar::test {

// The peak of a process's resident memory (this one's by default), as the
// kernel counts it: a bound on what the work held at any moment, however
// briefly.
class PeakMemory {
public:
    // Starts counting the peak from the memory resident now.
    explicit PeakMemory(const std::string& process = "self") : m_folder("/proc/" + process)
    {
        std::ofstream(m_folder + "/clear_refs") << "5";
        m_start = current("VmRSS:");
    }

    // How far the peak rose above the start, in bytes.
    std::int64_t rise() const { return current("VmHWM:") - m_start; }

    // The whole peak of a process since it began, in bytes; nothing is
    // cleared.
    static std::int64_t since(const std::string& process) { return read("/proc/" + process, "VmHWM:"); }

private:
    std::int64_t current(const char* field) const { return read(m_folder, field); }

    static std::int64_t read(const std::string& folder, const char* field)
    {
        std::ifstream status(folder + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(field, 0) == 0) {
                std::istringstream words(line.substr(std::string(field).size()));
                std::int64_t kilobytes = 0;
                words >> kilobytes;
                return kilobytes * 1024;
            }
        }
        return 0;
    }

    std::string m_folder;
    std::int64_t m_start = 0;
};

}  // namespace quenmar::test
