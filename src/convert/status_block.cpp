/*
 * Turns the one status block in the received work file into a status line. It checks STX and the
 * sequence digit '0', then gathers the head digits and the comma-separated pairs. The work file is
 * closed before the data file is opened through PartFile and the line written.
 */
#include "convert/status_block.h"

#include <string>

#include "blocks/block_framing.h"
#include "blocks/work_file.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/part_file.h"
#include "core/program_file.h"
#include "core/session.h"

namespace kaskom {
namespace {

constexpr int kHeadDigits = 4;
constexpr int kStatusPairs = 18;

}  // namespace

void ConvertStatusBlock(Session& session) {
    ProgramFile work = OpenProgramFile(session, kReceivedWorkFile, 'r');
    const int stx = work.ReadByte();
    // A negative byte means the file ended, which is reported apart from a wrong byte.
    if (stx < 0) RaiseError(kErrStatusFormat, 1);
    if (stx != kStx) RaiseError(kErrStatusFormat, 2);
    const int sequence = work.ReadByte();
    if (sequence < 0) RaiseError(kErrStatusFormat, 3);
    if (sequence != '0') RaiseError(kErrStatusFormat, 4);

    // The whole line is checked before the data file is touched.
    std::string line;
    // Each character is read through ReadCheckedChar with its own place: 5 for the head, 6 and 7
    // for a pair's two digits.
    for (int i = 0; i < kHeadDigits; ++i) line += ReadCheckedChar(work, kErrStatusFormat, 5, 'H');
    for (int i = 0; i < kStatusPairs; ++i) {
        line += ',';
        line += ReadCheckedChar(work, kErrStatusFormat, 6, 'H');
        line += ReadCheckedChar(work, kErrStatusFormat, 7, 'H');
    }
    work.Close();

    PartFile data(session, session.command.DataFileName);
    WriteTextLine(data.File(), line);
    data.Commit();
}

}  // namespace kaskom
