// The SD-card link: runs an SD-card command file ("SDCARD,label,customer,path,log") by
// converting the files that the register wrote to its card, without talking to a register.
//
// MakeSdLink gives the SdWorker of the transfer dispatch (jobs/transfer.h) the link's
// operations: Begin locates the card once before the first command (BeginCardLink,
// sdcard/card_finder.h) and Perform runs every command (PerformCardCommand):
//   digit 2   download: card data file -> work01.tmp, card description -> HeaderFile, then
//             the download conversion (record or stream mode) or, for a journal command,
//             the journal conversion, exactly as after a serial download;
//   digit 9   "/90...": nothing to do, the command counts as done; any other: 51/45;
//   1 3 4 5   upload, command only, raw send, raw read: they need a register, so they end
//             at once with 51/46;
//   other     51/44.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "link/link_operations.h"

namespace kaskom {

struct Session;

/// Place of ErrorCode 51 for the digits that need a register (1, 3, 4 and 5).
inline constexpr std::uint32_t kNoRegisterOnCardPlace = 46;

/// Locates the card of the current command file and returns the directory of its card
/// files (with a trailing "/"). A card that is not found raises 200/33.
std::string BeginCardLink(Session& session);

/// Runs the current command (session.command) on the card files in `cardDir`.
void PerformCardCommand(Session& session, const std::string& cardDir);

/// The download of digit 2, for record, stream and journal commands.
void DownloadFromCard(Session& session, const std::string& cardDir);

/// The SD-card link's operations for one command-file run.
std::unique_ptr<LinkOperations> MakeSdLink(Session& session);

}  // namespace kaskom
