/*
 * Wires the serial and SD-card link factories, the found-values rewrite and the four single-action
 * modes into a session, and builds the headless program from them. RunHeadlessProgram plugs the
 * links in before RunProgram starts. RunProgram then receives the actions and the same headless
 * output the session writes to.
 */
#include "app/program_parts.h"

#include "core/headless_output.h"
#include "core/session.h"
#include "jobs/command_file_rewrite.h"
#include "link/link_operations.h"
#include "sdcard/card_finder.h"
#include "sdcard/sd_link.h"
#include "serial/register_search.h"
#include "serial/serial_link.h"
#include "utilities/clock_and_firmware.h"

namespace kaskom {

void PlugInLinks(Session& session) {
    session.transfer.links.serial = MakeSerialLink;
    session.transfer.links.sdCard = MakeSdLink;
    session.transfer.writeFoundValues = RewriteFoundValues;
}

SingleActions ProgramActions() {
    SingleActions actions;
    actions.time = RunTimeMode;
    actions.firmware = RunFirmwareMode;
    actions.find = RunFindMode;
    actions.cardFind = RunCardFindMode;
    return actions;
}

int RunHeadlessProgram(std::span<const std::string> args, const HandOver& handOver) {
    HeadlessOutput output;
    Session session(output);
    PlugInLinks(session);
    return RunProgram(session, args, ProgramActions(), &output, handOver);
}

}  // namespace kaskom
