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

/// Copies the command's card data file (CardDataName in `cardDir`) to work01.tmp and
/// returns the number of bytes copied. A missing card data file raises 30/1.
std::uint64_t CopyCardData(Session& session, const std::string& cardDir);

/// Writes the command's HeaderFile from its card description file (CardDescriptionName in
/// `cardDir`): each byte as two upper-case hex digits, grouped into the 87 fields (byte 1,
/// byte 2, bytes 3-4, byte 5, bytes 6-7, byte 8, byte 9, then bytes 10 to 89 one field
/// each), fields separated by "," and the line ended by CR LF. Returns the record length,
/// the sum of bytes 10 to 89. A description that ends early leaves the line unfinished
/// (reading the HeaderFile back then reports it); bytes after the 89th are ignored. A missing
/// card description file raises 30/1.
std::uint32_t ConvertCardDescription(Session& session, const std::string& cardDir);

}  // namespace kaskom
