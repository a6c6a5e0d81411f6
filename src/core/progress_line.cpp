#include "core/progress_line.h"

#include <algorithm>

#include "core/text_format.h"

namespace kaskom {
namespace {

std::string Amount(double bytes) {
    if (bytes < 1024) return Sprintf("%.0f B", bytes);
    if (bytes < 1024.0 * 1024) return Sprintf("%.1f KiB", bytes / 1024);
    return Sprintf("%.1f MiB", bytes / (1024.0 * 1024));
}

std::string Clock(std::uint64_t ms) {
    return Sprintf("%llu:%02llu", static_cast<unsigned long long>(ms / 60000),
                   static_cast<unsigned long long>(ms / 1000 % 60));
}

/// The pieces of the line after the command, each with a leading gap.
struct Pieces {
    std::string blocks, bytes, rate, elapsed, percent, left;
    std::uint64_t filled = 0;  ///< bar share done, in 1/1000
    bool bar = false;
};

/// How much of the line is shown, from everything down to the share done alone.
struct Level {
    std::size_t barWidth;
    bool blocks, rate, elapsed, bytes;
};

constexpr Level kLevels[] = {
    {20, true, true, true, true},    {10, true, true, true, true},  {0, true, true, true, true},
    {0, false, true, true, true},    {0, false, false, true, true}, {0, false, false, false, true},
    {0, false, false, false, false},
};

Pieces MakePieces(const TransferProgress& progress, std::uint64_t ms) {
    Pieces p;
    p.blocks = Sprintf("  %llu block%s", static_cast<unsigned long long>(progress.blocks),
                       progress.blocks == 1 ? "" : "s");
    p.bytes = "  " + Amount(static_cast<double>(progress.bytes));
    if (ms > 0) p.rate = "  " + Amount(static_cast<double>(progress.bytes) * 1000 / ms) + "/s";
    p.elapsed = "  " + Clock(ms);
    if (progress.totalBytes > 0) {
        const std::uint64_t shown = std::min(progress.bytes, progress.totalBytes);
        p.bar = true;
        p.filled = shown * 1000 / progress.totalBytes;
        p.percent = Sprintf(" %3u%%", static_cast<unsigned>(shown * 100 / progress.totalBytes));
        // The time left at the rate so far, once there is a rate to go by.
        if (ms > 0 && progress.bytes > 0 && progress.bytes < progress.totalBytes) {
            p.left = "  " + Clock((progress.totalBytes - progress.bytes) * ms / progress.bytes) +
                     " left";
        }
    }
    return p;
}

std::string Tail(const Pieces& p, const Level& level) {
    std::string tail;
    if (level.blocks) tail += p.blocks;
    if (level.bytes || !p.bar) tail += p.bytes;
    if (level.rate) tail += p.rate;
    if (level.elapsed) tail += p.elapsed;
    if (p.bar) {
        tail += "  ";
        if (level.barWidth > 0) {
            const auto filled = static_cast<std::size_t>(p.filled * level.barWidth / 1000);
            tail +=
                "[" + std::string(filled, '#') + std::string(level.barWidth - filled, '.') + "]";
        }
        tail += level.barWidth > 0 ? p.percent : p.percent.substr(p.percent.find_first_not_of(' '));
        tail += p.left;
    }
    return tail;
}

}  // namespace

std::string FormatProgressLine(const TransferProgress& progress, std::chrono::milliseconds elapsed,
                               std::size_t width) {
    const auto ms = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0));
    const Pieces pieces = MakePieces(progress, ms);
    const std::size_t room = width > 0 ? width - 1 : 0;
    const std::string command(progress.command);
    std::string line;
    // The command stays whole: the rest gives way first, then the command is cut at its end.
    for (const Level& level : kLevels) {
        line = command + Tail(pieces, level);
        if (line.size() <= room) return line;
    }
    if (line.size() > room) line.resize(room);
    return line;
}

}  // namespace kaskom
