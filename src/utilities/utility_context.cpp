/*
 * Default clock and register search for UtilityContext: the local time comes from localtime_r, and
 * the search runs on a new serial port and stops with the session's transfer runner.
 */
#include "utilities/utility_context.h"

#include "core/session.h"
#include "serial/line_wait.h"
#include "serial/register_search.h"
#include "serial/serial_port.h"

namespace kaskom {

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void SearchRegisterOnPorts(Session& session) {
    SerialPort port(session);
    FindRegister(session, port, StoppableWait(session.transfer.runner.Stop()));
}

}  // namespace kaskom
