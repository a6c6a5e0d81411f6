// ErrorMessageTable: the text shown for every ErrorCode, and the codes' names.
//
// Raise sites name their code (RaiseError(kErrFileOpen, 1)); each site adds its own place.
// The error end shows "Chyba code, place, LastError os. \n<text>"; the text comes from here.
// Codes without a text give the empty text; 500 (an internal misuse such as an unknown file
// mode) has a text of its own although it lies outside the numbered table.
#pragma once

#include <cstdint>
#include <string_view>

namespace kaskom {

/// Number of entries of the numbered table: codes 0 to 222.
inline constexpr std::uint32_t kErrorTableSize = 223;

// Named error codes, for RaiseError and the error state.
inline constexpr std::uint32_t kErrEnquirySend = 5;      ///< the register did not take the enquiry
inline constexpr std::uint32_t kErrSendPacket = 6;       ///< a block could not be sent
inline constexpr std::uint32_t kErrSendEot = 7;          ///< the closing EOT could not be sent
inline constexpr std::uint32_t kErrSendByte = 9;         ///< a byte could not be sent
inline constexpr std::uint32_t kErrNotAck = 20;          ///< the answer was not ACK
inline constexpr std::uint32_t kErrNotEnq = 21;          ///< the answer was not ENQ
inline constexpr std::uint32_t kErrInternal = 23;        ///< an internal fault of the program
inline constexpr std::uint32_t kErrNotHex = 25;          ///< a character is no hexadecimal digit
inline constexpr std::uint32_t kErrFileWrite = 26;       ///< a file could not be written
inline constexpr std::uint32_t kErrIniFile = 29;         ///< the INI file is faulty
inline constexpr std::uint32_t kErrFileOpen = 30;        ///< a file could not be opened (or read)
inline constexpr std::uint32_t kErrFileRead = 31;        ///< reading data from a file failed
inline constexpr std::uint32_t kErrFileData = 35;        ///< faulty data in a file
inline constexpr std::uint32_t kErrNoRegister = 38;      ///< the register does not answer
inline constexpr std::uint32_t kErrChecksum = 40;        ///< a block's checksum is wrong
inline constexpr std::uint32_t kErrSequence = 41;        ///< received blocks are out of sequence
inline constexpr std::uint32_t kErrBlockSend = 42;       ///< sending a block failed
inline constexpr std::uint32_t kErrWorkFileFormat = 44;  ///< the work file is malformed
inline constexpr std::uint32_t kErrStatusFormat = 45;    ///< the STATUS answer is malformed
inline constexpr std::uint32_t kErrFdsWorkFormat = 46;   ///< the work file for fds.dat is malformed
inline constexpr std::uint32_t kErrCommandFile = 50;     ///< the command file is faulty
inline constexpr std::uint32_t kErrCommandFileContent =
    51;                                              ///< the command file's content is faulty
inline constexpr std::uint32_t kErrFdsContent = 52;  ///< the fds file's content is faulty
inline constexpr std::uint32_t kErrUnexpectedCharacter =
    54;                                                     ///< an unexpected character in the data
inline constexpr std::uint32_t kErrFormatFileContent = 55;  ///< the format file's content is faulty
inline constexpr std::uint32_t kErrNoFormat = 56;           ///< no fitting format was found
inline constexpr std::uint32_t kErrLineTooLong = 57;        ///< a line of a data file is too long
inline constexpr std::uint32_t kErrLineUnfinished = 58;     ///< a data file ends inside a line
inline constexpr std::uint32_t kErrDataFileContent = 59;    ///< the data file's content is faulty
inline constexpr std::uint32_t kErrFileCopy = 60;           ///< copying a file failed
inline constexpr std::uint32_t kErrFileRename = 61;         ///< renaming a file failed
inline constexpr std::uint32_t kErrNotAscii = 62;           ///< a character is not ASCII
inline constexpr std::uint32_t kErrNotHdr = 63;             ///< the data is no HDR
inline constexpr std::uint32_t kErrFieldBounds = 64;        ///< a field lies outside its bounds
inline constexpr std::uint32_t kErrFileDelete = 65;         ///< deleting a file failed
inline constexpr std::uint32_t kErrOverflow = 66;           ///< a file or the data grew too large
inline constexpr std::uint32_t kErrCommandNotSupported = 70;  ///< this command cannot be run
inline constexpr std::uint32_t kErrParameter = 71;            ///< a function got a wrong parameter
inline constexpr std::uint32_t kErrSerialThread =
    75;  ///< the serial worker could not be started (no text of its own)
inline constexpr std::uint32_t kErrCommandFileRewrite = 89;  ///< rewriting a command file failed
inline constexpr std::uint32_t kErrPortOpen = 92;           ///< the serial port could not be opened
inline constexpr std::uint32_t kErrModem = 93;              ///< talking to the modem failed
inline constexpr std::uint32_t kErrInternalFunction = 100;  ///< an internal function failed
inline constexpr std::uint32_t kErrThreadCreate = 107;      ///< a thread could not be created
inline constexpr std::uint32_t kErrCardInit = 200;          ///< the card could not be reached
inline constexpr std::uint32_t kErrCardDriveLetter =
    202;  ///< the card address holds a drive letter
inline constexpr std::uint32_t kErrBadParameter =
    500;  ///< an internal misuse, e.g. an unknown file mode

/// The text of `code`, exactly as stored (trailing spaces included); empty when none.
std::string_view ErrorMessage(std::uint32_t code);

}  // namespace kaskom
