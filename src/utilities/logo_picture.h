// The register's graphic logo: a 384 x 130 one-bit BMP picture and the logo data file.
//
// A picture file is checked (CheckLogoBmp), its dots are counted for the density the print
// head bears (CheckLogoDensity), and it becomes the logo data file (LogoDataText): 130
// lines of 96 upper-case hex digits, top row first, a set bit a black dot. In the file the
// rows lie bottom row first and a 0 bit (colour index 0) is a black dot. LogoPreview is the
// picture as the register prints it, for the window to draw. All of it is pure data work;
// ConvertLogo (logo_conversion.h) puts it together with the dialogs and the upload.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kaskom {

inline constexpr int kLogoWidth = 384;
inline constexpr int kLogoHeight = 130;
inline constexpr std::size_t kLogoRowBytes = 48;
inline constexpr std::size_t kBmpHeaderBytes = 62;
inline constexpr std::size_t kLogoDotBytes = kLogoRowBytes * kLogoHeight;       // 6240
inline constexpr std::size_t kLogoFileBytes = kBmpHeaderBytes + kLogoDotBytes;  // 6302
/// An image-size field of this or more is not taken for a logo picture at all.
inline constexpr std::uint32_t kRefusedImageSize = 12289;

enum class BmpVerdict {
    Fits,      ///< the header is the expected one
    Doubtful,  ///< a BMP whose header differs: warn and convert the 6240 bytes anyway
    NotBmp,    ///< no "BM", image size 12289 or more, or shorter than 6302 bytes
};

/// Judges the start of a picture file (`file` may be longer than 6302 bytes; only its first
/// 6302 count).
BmpVerdict CheckLogoBmp(std::string_view file);

/// The black dots of each row, in file order (bottom row first).
std::array<int, kLogoHeight> BlackDotsPerRow(std::string_view dots);

struct DensityReport {
    int problems = 0;    ///< 8-row windows above 1843 black dots, plus one for a total above 24960
    int totalBlack = 0;  ///< black dots of the whole picture
    /// Rows (file order) whose 8-row window, walked either way, held too many black dots.
    std::array<bool, kLogoHeight> rowTrips{};
};

/// The print-head check over the 6240 dot bytes (file order).
DensityReport CheckLogoDensity(std::string_view dots);

/// The logo data file for the 6240 dot bytes: top row first, bytes inverted, CR LF.
std::string LogoDataText(std::string_view dots);

/// The logo as the register prints it: `black` row by row from the top, `kLogoWidth` dots a
/// row; `rowMarked` (top row first) the rows that tripped the density check.
struct LogoPreview {
    int width = kLogoWidth;
    int height = kLogoHeight;
    std::vector<bool> black;
    std::vector<bool> rowMarked;
    bool densityWarning = false;
};

LogoPreview MakeLogoPreview(std::string_view dots, const DensityReport& density);

}  // namespace kaskom
