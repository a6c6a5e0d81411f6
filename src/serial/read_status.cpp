/*
 * Opens the port if needed, runs the status reading session, closes the port unless the command
 * keeps it, and converts the received status block into the command's data line.
 */
#include "serial/read_status.h"

#include "convert/status_block.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/session.h"
#include "serial/block_protocol.h"
#include "serial/openable_line.h"

namespace kaskom {

void ReadStatus(Session& session, OpenableLine& port, bool enquiryAnswered) {
    if (!port.PortOpen() && !port.OpenPort()) RaiseError(kErrPortOpen, 1);
    {
        const ProgressIconScope icon(session.output, ProgressKind::Transfer,
                                     session.settings.ShowProgress);
        BlockProtocol(session, port).ReadSession(enquiryAnswered);
    }
    // The port is closed before the conversion, so a conversion that raises never leaves it open.
    if (!session.command.KeepConnection) port.ClosePort();
    ConvertStatusBlock(session);
}

}  // namespace kaskom
