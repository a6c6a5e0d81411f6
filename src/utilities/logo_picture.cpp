/*
 * Checks a monochrome logo bitmap and turns its dot rows into the forms the conversion needs: a
 * header verdict, a density report, hex data text and a preview grid. Dot rows are stored bottom
 * row first, kLogoRowBytes each, and a set bit means a white dot. LogoDataText and MakeLogoPreview
 * therefore walk the rows from last to first and treat clear bits as black. CheckLogoDensity
 * counts black dots per row and flags dense rows whose eight-row window, upward or downward, holds
 * too many.
 */
#include "utilities/logo_picture.h"

#include <bit>

namespace kaskom {
namespace {

/// Rows of at least this many black dots start a window check (80 % of 384).
constexpr int kDenseRow = 307;
/// A window of eight rows may hold at most this many black dots (4.8 rows' worth).
constexpr int kWindowLimit = 1843;
/// The whole picture may hold at most this many (half of it).
constexpr int kTotalLimit = 24960;
constexpr int kWindowRows = 8;

std::uint32_t Little(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    // Little-endian: the last byte is shifted in first, so bytes 01 02 give 0x0201.
    for (std::size_t i = width; i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

std::size_t RowStart(int fileRow) {
    return static_cast<std::size_t>(fileRow) * kLogoRowBytes;
}

}  // namespace

BmpVerdict CheckLogoBmp(std::string_view file) {
    // The length and "BM" are checked before any field is read.
    if (file.size() < kBmpHeaderBytes || file.substr(0, 2) != "BM") return BmpVerdict::NotBmp;
    const std::uint32_t imageSize = Little(file, 34, 4);
    // An image size at or above kRefusedImageSize is refused even before the file length is
    // checked.
    if (imageSize >= kRefusedImageSize) return BmpVerdict::NotBmp;
    // Reading past the end would convert bytes that are not there.
    if (file.size() < kLogoFileBytes) return BmpVerdict::NotBmp;
    // These are the standard BMP header fields: offset 10 holds the data offset, 18 and 22 the
    // width and height, 26 the planes, 28 the bits per dot and 30 the compression. A mismatch only
    // makes the picture Doubtful.
    const bool fits = Little(file, 10, 4) == kBmpHeaderBytes && imageSize == kLogoDotBytes &&
                      Little(file, 18, 4) == kLogoWidth && Little(file, 22, 4) == kLogoHeight &&
                      Little(file, 26, 2) == 1 && Little(file, 28, 2) == 1 &&
                      Little(file, 30, 2) == 0;
    return fits ? BmpVerdict::Fits : BmpVerdict::Doubtful;
}

std::array<int, kLogoHeight> BlackDotsPerRow(std::string_view dots) {
    std::array<int, kLogoHeight> black{};
    for (int row = 0; row < kLogoHeight; ++row) {
        int white = 0;
        for (std::size_t i = 0; i < kLogoRowBytes; ++i) {
            white += std::popcount(static_cast<unsigned char>(dots[RowStart(row) + i]));
        }
        black[static_cast<std::size_t>(row)] = kLogoWidth - white;
    }
    return black;
}

DensityReport CheckLogoDensity(std::string_view dots) {
    const std::array<int, kLogoHeight> black = BlackDotsPerRow(dots);
    DensityReport report;
    auto window = [&](int row, int step) {
        int sum = 0;
        // The window stops at the picture's edge, so near the top or bottom it sums fewer than
        // eight rows.
        for (int r = row, n = 0; n < kWindowRows && r >= 0 && r < kLogoHeight; ++n, r += step) {
            sum += black[static_cast<std::size_t>(r)];
        }
        return sum;
    };
    // Each dense row is tried downward and upward. A row failing both ways adds two problems,
    // while rowTrips marks it once.
    for (const int step : {+1, -1}) {
        for (int row = 0; row < kLogoHeight; ++row) {
            // A row of 300 black dots is skipped even in a dark area; only rows of 307 or more
            // start a window.
            if (black[static_cast<std::size_t>(row)] < kDenseRow) continue;
            if (window(row, step) > kWindowLimit) {
                ++report.problems;
                report.rowTrips[static_cast<std::size_t>(row)] = true;
            }
        }
    }
    for (const int n : black) report.totalBlack += n;
    // Exceeding the total adds one more problem that no row is marked for.
    if (report.totalBlack > kTotalLimit) ++report.problems;
    return report;
}

std::string LogoDataText(std::string_view dots) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Each row takes two hex digits per byte plus CR LF.
    text.reserve(kLogoHeight * (kLogoRowBytes * 2 + 2));
    for (int row = kLogoHeight - 1; row >= 0; --row) {
        for (std::size_t i = 0; i < kLogoRowBytes; ++i) {
            // Inverting makes 1 mean black in the data file. A picture byte 0xF0 is written as
            // "0F".
            const auto byte = static_cast<unsigned char>(~dots[RowStart(row) + i]);
            text.push_back(kHex[byte >> 4]);
            text.push_back(kHex[byte & 0x0F]);
        }
        text += "\r\n";
    }
    return text;
}

LogoPreview MakeLogoPreview(std::string_view dots, const DensityReport& density) {
    LogoPreview preview;
    preview.black.reserve(static_cast<std::size_t>(kLogoWidth) * kLogoHeight);
    for (int row = kLogoHeight - 1; row >= 0; --row) {
        for (int x = 0; x < kLogoWidth; ++x) {
            // Bit 7 of each byte is the leftmost dot: x = 9 reads byte 1 with mask 0x40.
            const auto byte = static_cast<unsigned char>(dots[RowStart(row) + x / 8]);
            preview.black.push_back((byte & (0x80 >> (x % 8))) == 0);
        }
        // rowMarked follows the same top-first order as black, with one entry per row.
        preview.rowMarked.push_back(density.rowTrips[static_cast<std::size_t>(row)]);
    }
    preview.densityWarning = density.problems > 0;
    return preview;
}

}  // namespace kaskom
