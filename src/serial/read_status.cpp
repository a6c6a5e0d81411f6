#include "serial/read_status.h"

#include "convert/status_block.h"
#include "core/error.h"
#include "core/session.h"
#include "serial/block_protocol.h"
#include "serial/openable_line.h"

namespace kaskom {

void ReadStatus(Session& session, OpenableLine& port, bool enquiryAnswered) {
    if (!port.PortOpen() && !port.OpenPort()) RaiseError(92, 1);
    const bool showProgress = session.settings.ShowProgress;
    if (showProgress) session.output.StartProgressIcon(ProgressKind::Transfer, 1);
    BlockProtocol protocol(session, port);
    protocol.ReadSession(enquiryAnswered);
    if (showProgress) session.output.StopProgressIcon(ProgressKind::Transfer);
    if (!session.command.KeepConnection) port.ClosePort();
    ConvertStatusBlock(session);
}

}  // namespace kaskom
