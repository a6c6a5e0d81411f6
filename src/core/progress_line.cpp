#include "core/progress_line.h"

#include <algorithm>

#include "core/text_format.h"

namespace kaskom {
namespace {

constexpr std::size_t kBarWidth = 20;

std::string Amount(double bytes) {
    if (bytes < 1024) return Sprintf("%.0f B", bytes);
    if (bytes < 1024.0 * 1024) return Sprintf("%.1f KiB", bytes / 1024);
    return Sprintf("%.1f MiB", bytes / (1024.0 * 1024));
}

std::string Bar(std::uint64_t done, std::uint64_t total) {
    const std::uint64_t shown = std::min(done, total);
    const auto filled = static_cast<std::size_t>(shown * kBarWidth / total);
    // Appended piece by piece: g++ 12 at -O3 takes "[" + std::string(...) for an overlapping
    // copy (-Wrestrict, GCC bug 105329).
    std::string bar = "[";
    bar.append(filled, '#').append(kBarWidth - filled, '.').append("]");
    bar += Sprintf(" %3u%%", static_cast<unsigned>(shown * 100 / total));
    return bar;
}

}  // namespace

std::string FormatProgressLine(const TransferProgress& progress, std::chrono::milliseconds elapsed,
                               std::size_t width) {
    const auto ms = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0));
    std::string tail = Sprintf("  %llu block%s  ", static_cast<unsigned long long>(progress.blocks),
                               progress.blocks == 1 ? "" : "s");
    tail += Amount(static_cast<double>(progress.bytes));
    if (ms > 0) tail += "  " + Amount(static_cast<double>(progress.bytes) * 1000 / ms) + "/s";
    tail += Sprintf("  %llu:%02llu", static_cast<unsigned long long>(ms / 60000),
                    static_cast<unsigned long long>(ms / 1000 % 60));
    if (progress.totalBytes > 0) {
        tail += "  ";
        tail += Bar(progress.bytes, progress.totalBytes);
        // The time left at the rate so far, once there is a rate to go by.
        if (ms > 0 && progress.bytes > 0 && progress.bytes < progress.totalBytes) {
            const std::uint64_t left = (progress.totalBytes - progress.bytes) * ms / progress.bytes;
            tail += Sprintf("  %llu:%02llu left", static_cast<unsigned long long>(left / 60000),
                            static_cast<unsigned long long>(left / 1000 % 60));
        }
    }

    const std::size_t room = width > 0 ? width - 1 : 0;
    std::string line(progress.command.substr(0, room > tail.size() ? room - tail.size() : 0));
    line += tail;
    if (line.size() > room) line.resize(room);
    return line;
}

}  // namespace kaskom
