/*
 * Parses two text files under a proc folder into numbers: running tick counts per core, and memory
 * sizes in bytes. Both entry points go through open_proc and keep no state between calls. The
 * ticks only add up, so a load figure needs the difference between two readings.
 */
#include "sysprobe.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

static FILE* open_proc(const char* procRoot, const char* name)
{
    char path[4096];
    if (snprintf(path, sizeof path, "%s/%s", procRoot, name) >= (int)sizeof path)
        return NULL;
    /* The "e" opens the file close-on-exec, so a child process does not inherit it. */
    return fopen(path, "re");
}

int sysprobe_cpu_ticks(const char* procRoot, uint64_t* pairs, int32_t maxCores)
{
    FILE* file = open_proc(procRoot, "stat");
    if (!file)
        return -1;
    char line[1024];
    int count = 0;
    while (count < maxCores && fgets(line, sizeof line, file)) {
        /* Only the per-core lines: "cpu" followed by a digit. */
        if (strncmp(line, "cpu", 3) != 0 || !isdigit((unsigned char)line[3]))
            continue;
        /* Columns missing from a short line stay zero, but four are required. "cpu0 100 0 50 800
           50" gives busy 150 and total 1000. */
        unsigned long long v[8] = {0};
        if (sscanf(line + 3, "%*u %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4],
                   &v[5], &v[6], &v[7]) < 4)
            continue;
        /* user nice system idle iowait irq softirq steal */
        const uint64_t busy = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
        pairs[2 * count] = busy;
        pairs[2 * count + 1] = busy + v[3] + v[4];
        ++count;
    }
    fclose(file);
    return count;
}

int sysprobe_memory(const char* procRoot, uint64_t* total, uint64_t* used, uint64_t* free)
{
    FILE* file = open_proc(procRoot, "meminfo");
    if (!file)
        return -1;
    char line[256];
    unsigned long long totalKb = 0, availableKb = 0;
    int found = 0;
    while (fgets(line, sizeof line, file)) {
        if (sscanf(line, "MemTotal: %llu kB", &totalKb) == 1)
            found |= 1;
        else if (sscanf(line, "MemAvailable: %llu kB", &availableKb) == 1)
            found |= 2;
    }
    fclose(file);
    if (found != 3 || totalKb == 0)
        return -1;
    *total = (uint64_t)totalKb * 1024;
    /* Compared before subtracting, since an unsigned difference below zero would wrap. */
    const uint64_t available = (uint64_t)availableKb * 1024;
    *used = available < *total ? *total - available : 0;
    *free = *total - *used;
    return 0;
}
