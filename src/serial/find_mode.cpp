#include "core/session.h"
#include "serial/register_search.h"
#include "serial/serial_port.h"

namespace kaskom {

// Runs the register search on a SerialPort, with waits that the runner's stop can end.
int RunFindMode(Session& session) {
    SerialPort port(session);
    return RunFindModeOn(session, port, StoppableWait(session.transfer.runner.Stop()));
}

}  // namespace kaskom
