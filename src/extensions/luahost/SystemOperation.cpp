#include "SystemOperation.h"

#include "HostOperations.h"
#include "SystemProbe.h"

#include <optional>
#include <string>
#include <vector>

namespace quenmar {

namespace {

using namespace std::chrono_literals;

constexpr auto primingDelay = 250ms;

// The sample of the last "cpu" request; read and replaced on the main
// thread only, so it needs no lock.
std::optional<std::vector<SystemProbe::Ticks>>& previousSample()
{
    static auto* sample = new std::optional<std::vector<SystemProbe::Ticks>>;
    return *sample;
}

// Measures from the previous request's sample to now; a request without a
// usable previous sample primes one and answers a quarter second later.
void sampleCpuLoad(std::int64_t id)
{
    auto current = SystemProbe::ticks();
    if (!current) {
        deliverResult(id, {{"error", "cpu load not available"}});
        return;
    }
    auto& previous = previousSample();
    const bool comparable = previous && !previous->empty() && previous->size() == current->size();
    if (comparable) {
        deliverResult(id, SystemProbe::cpuResult(SystemProbe::cpuLoads(*previous, *current)));
        previous = std::move(current);
        return;
    }
    previous = std::move(current);
    postToMainQueueAfter(primingDelay, [id] { sampleCpuLoad(id); });
}

void readDisk(std::int64_t id, const nlohmann::json& request)
{
    const auto given = request.find("path");
    std::string path = given != request.end() && given->is_string() ? given->get<std::string>() : std::string();
    if (path.empty())
        path = "/";
    runOffMainThread(
        [id, path] {
            if (auto figures = SystemProbe::disk(path))
                deliverResult(id, std::move(*figures));
            else
                deliverResult(id, {{"error", "volume not readable: " + path}});
        },
        [id](const std::string& reason) { deliverResult(id, {{"error", reason}}); });
}

}  // namespace

void runSystemOp(std::int64_t id, const nlohmann::json& request)
{
    const auto op = request.find("op");
    const std::string name = op != request.end() && op->is_string() ? op->get<std::string>() : std::string();
    if (name == "cpu") {
        sampleCpuLoad(id);
    } else if (name == "mem") {
        if (auto figures = SystemProbe::memory())
            deliverResult(id, std::move(*figures));
        else
            deliverResult(id, {{"error", "memory stats not available"}});
    } else if (name == "disk") {
        readDisk(id, request);
    } else {
        deliverResult(id, {{"error", "unknown system op"}});
    }
}

}  // namespace quenmar
