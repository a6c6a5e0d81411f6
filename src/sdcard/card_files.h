// The card files of a download: what the register wrote to its SD card for one file code.
//
// For every download command the command interpreter names two card files: the card data
// file (".sda", the register's binary records or stream, byte for byte) and the card
// description file (".fdc", 89 bytes: the binary SetHeader of that data). They lie in the
// card directory that LocateCard found (sdcard/card_finder.h): the program directory when
// the command file names no card, otherwise the located path, relative to the program
// directory unless it starts with "/". Names are matched ignoring letter case.
//
// CopyCardData turns the data file into work01.tmp; ConvertCardDescription writes the
// command's HeaderFile (".fds") from the description file. The conversions then read both
// as they read what the serial link received.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kaskom {

struct Session;

/// Bytes of a card description file: fields 1 to 7 in nine bytes, then 80 field sizes.
inline constexpr std::size_t kCardDescriptionSize = 89;

/// The directory of the card files for a location that LocateCard returned, with a
/// trailing "/" (empty: the program directory).
std::string CardDirectory(const Session& session, std::string_view location);

/// Card data stream mode can use: the stream must fit the record buffer as hex digits.
inline constexpr std::uint64_t kStreamCardBytes = 16384;

/// The most bytes of card data the download conversion can use, and the error it raises
/// beyond them.
struct CardDataLimit {
    std::uint64_t bytes = UINT64_MAX;
    std::uint32_t code = 0;
    std::uint32_t place = 0;
};

/// The limit for the current command from its card description: stream mode 16384 bytes
/// (31/133), record mode 60001 records of the record length (66/1); a journal, which the
/// conversion reads to its end, has none. A missing description raises 30/1.
CardDataLimit CardDataLimitOf(Session& session, const std::string& cardDir);

/// Copies the command's card data file (CardDataName in `cardDir`) to work01.tmp and
/// returns the number of bytes copied. A missing card data file raises 30/1; data beyond
/// `limit` raises the limit's error, with work01.tmp holding the bytes within it.
std::uint64_t CopyCardData(Session& session, const std::string& cardDir,
                           const CardDataLimit& limit = {});

/// Writes the command's HeaderFile from its card description file (CardDescriptionName in
/// `cardDir`): each byte as two upper-case hex digits, grouped into the 87 fields (byte 1,
/// byte 2, bytes 3-4, byte 5, bytes 6-7, byte 8, byte 9, then bytes 10 to 89 one field
/// each), fields separated by "," and the line ended by CR LF. Returns the record length,
/// the sum of bytes 10 to 89. A description that ends early leaves the line unfinished
/// (reading the HeaderFile back then reports it); bytes after the 89th are ignored. A missing
/// card description file raises 30/1.
std::uint32_t ConvertCardDescription(Session& session, const std::string& cardDir);

}  // namespace kaskom
