// Memory figures of the benchmark's own process, from /proc.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A memory figure of this process from /proc/self/status ("VmHWM:" peak, "VmRSS:" current), KiB.
inline long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + field.size());
        }
    }
    return -1;
}
inline long PeakKiB() {
    return StatusKiB("VmHWM:");
}
inline long CurrentKiB() {
    return StatusKiB("VmRSS:");
}
// Resets the peak to the current figure.
inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace
