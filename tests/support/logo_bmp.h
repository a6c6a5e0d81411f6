// LogoBmp: a logo picture file built byte by byte from the BMP layout (14-byte file header,
// 40-byte info header, two palette entries, then the rows bottom row first, 48 bytes each, a
// 0 bit a black dot). Starts as a correct white 384 x 130 one-bit picture.
#pragma once

#include <cstdint>
#include <string>

namespace kaskom::test {

class LogoBmp {
  public:
    LogoBmp() {
        bytes_ = "BM";
        Put32(6302);  // file size
        Put32(0);     // reserved
        Put32(62);    // offset of the dots
        Put32(40);    // info header size
        Put32(384);   // width
        Put32(130);   // height
        Put16(1);     // planes
        Put16(1);     // bits per dot
        Put32(0);     // compression
        Put32(6240);  // image size
        Put32(2835);
        Put32(2835);
        Put32(2);
        Put32(2);
        Put32(0x00000000);  // palette: black
        Put32(0x00FFFFFF);  //          white
        bytes_.append(6240, '\xFF');
    }

    /// Sets a little-endian field of `width` bytes at `offset`.
    LogoBmp& Field(std::size_t offset, std::size_t width, std::uint32_t value) {
        for (std::size_t i = 0; i < width; ++i) {
            bytes_[offset + i] = static_cast<char>(value >> (8 * i));
        }
        return *this;
    }
    /// Byte `index` of row `fileRow` (0 = the bottom row, first in the file).
    LogoBmp& Dot(int fileRow, int index, unsigned char byte) {
        bytes_[62 + static_cast<std::size_t>(fileRow) * 48 + static_cast<std::size_t>(index)] =
            static_cast<char>(byte);
        return *this;
    }
    LogoBmp& BlackRow(int fileRow) {
        for (int i = 0; i < 48; ++i) Dot(fileRow, i, 0x00);
        return *this;
    }
    LogoBmp& Truncate(std::size_t size) {
        bytes_.resize(size);
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

  private:
    void Put16(std::uint16_t v) {
        bytes_.push_back(static_cast<char>(v));
        bytes_.push_back(static_cast<char>(v >> 8));
    }
    void Put32(std::uint32_t v) {
        Put16(static_cast<std::uint16_t>(v));
        Put16(static_cast<std::uint16_t>(v >> 16));
    }
    std::string bytes_;
};

}  // namespace kaskom::test
