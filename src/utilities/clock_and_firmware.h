// SendClock and DetectFirmware: the register's clock and its firmware version.
//
// SendClock writes the local time (from the context's clock) into "p_time.dat" and sends it
// with "timd.cmx". DetectFirmware reads the transaction texts ("trntxtu.cmx") and the key
// attributes ("keyatbu.cmx", which the user keeps beside the program: it is not one of the
// built-in files) and tells the version from the two file sizes; it writes it into the file
// "verze". Both run from the window's menu and as the single actions /time and /firmware.
#pragma once

#include <ctime>
#include <string>

namespace kaskom {

struct Session;
struct UtilityContext;

/// The line of "p_time.dat": "YYMMDD,hhmm,00" and CR LF.
std::string ClockLine(const std::tm& time);

/// Sets the register's clock. Shows "Čas je v pokladně." when the job completed and
/// "Nahrání času se nepodařilo :-(" when not. Raises 38/33 when the job times out.
void SendClock(UtilityContext& context);

struct FirmwareVersion {
    std::uint64_t textsSize;       ///< bytes of P_TRNTX.DAT
    std::uint64_t attributesSize;  ///< bytes of P_KEYATB.DAT
    int version;                   ///< 103 stands for 1.03
};

inline constexpr FirmwareVersion kFirmwareTable[] = {
    {5922, 11343, 103},
    {5985, 11476, 152},
    {6363, 11514, 164},
};

/// The version of a pair of sizes, 0 when the pair is not in the table.
int FirmwareOfSizes(std::uint64_t textsSize, std::uint64_t attributesSize);

/// Reads both files from the register and returns 103, 152, 164 or 0 (not recognised, or
/// a read that did not complete). Writes "verze"; shows the version unless FirmwareMode is
/// on. Raises 109/2 when a read times out, 30/1 when "keyatbu.cmx" is missing.
int DetectFirmware(UtilityContext& context);

/// The single actions: /time (exit 0) and /firmware (exit 0 recognised, 1 not). A failed
/// job gives the exit code its error end requested.
int RunTimeMode(Session& session);
int RunFirmwareMode(Session& session);

}  // namespace kaskom
