// kaskom: the program's entry point.
//
// Builds the session with the headless output, plugs in the links (serial line, SD card), the
// register search's rewrite of the command files and the single-action modes, and runs the start-up
// (app/startup.h). The register's clock and firmware actions (/time, /firmware) are not part of
// this build: startup.h reports them as not available.
#include <csignal>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/headless_output.h"
#include "core/session.h"
#include "jobs/command_file_rewrite.h"
#include "link/link_operations.h"
#include "sdcard/card_finder.h"
#include "sdcard/sd_link.h"
#include "serial/register_search.h"
#include "serial/serial_link.h"

int main(int argc, char** argv) {
    // A message to a standard error whose reader has gone fails like any other write: the
    // run goes on and ends with its own exit code, log line and status files.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    kaskom::HeadlessOutput output;
    kaskom::Session session(output);
    session.transfer.links.serial = kaskom::MakeSerialLink;
    session.transfer.links.sdCard = kaskom::MakeSdLink;
    session.transfer.writeFoundValues = kaskom::RewriteFoundValues;
    kaskom::SingleActions actions;
    actions.find = kaskom::RunFindMode;
    actions.cardFind = kaskom::RunCardFindMode;
    return kaskom::RunProgram(session, args, actions, &output);
}
