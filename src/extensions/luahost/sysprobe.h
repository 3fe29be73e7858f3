/* The machine's processor and memory counters, read from a /proc folder
 * (the real "/proc", or a fixture in tests). Both return -1 when the
 * figures cannot be read. */
#ifndef QUENMAR_SYSPROBE_H
#define QUENMAR_SYSPROBE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes (busy, total) tick pairs for the first `maxCores` "cpuN" lines of
 * <procRoot>/stat into `pairs` (room for 2 * maxCores values) and returns
 * how many were written. busy = user + nice + system + irq + softirq + steal,
 * total = busy + idle + iowait. */
int sysprobe_cpu_ticks(const char* procRoot, uint64_t* pairs, int32_t maxCores);

/* Physical memory in bytes from <procRoot>/meminfo: used is MemTotal minus
 * MemAvailable, never more than the total; free is the rest. */
int sysprobe_memory(const char* procRoot, uint64_t* total, uint64_t* used, uint64_t* free);

#ifdef __cplusplus
}
#endif

#endif
