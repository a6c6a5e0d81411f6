// kaskom: the program's entry point.
//
// Builds the session with the headless output, plugs in the links (serial line, SD card), the
// register search's rewrite of the command files and the single-action modes, and runs the
// start-up (app/startup.h). "--verify-journal FILE..." only checks journal files and touches
// nothing else.
#include <cstdio>
#include <span>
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
#include "utilities/clock_and_firmware.h"
#include "utilities/journal_check.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    if (args.size() > 1 && args[1] == "--verify-journal") {
        if (args.size() == 2) {
            std::fputs("kaskom: --verify-journal needs one or more journal files\n", stderr);
            return 2;
        }
        return kaskom::RunVerifyJournal(std::span(args).subspan(2), stdout, stderr);
    }
    kaskom::HeadlessOutput output;
    kaskom::Session session(output);
    session.transfer.links.serial = kaskom::MakeSerialLink;
    session.transfer.links.sdCard = kaskom::MakeSdLink;
    session.transfer.writeFoundValues = kaskom::RewriteFoundValues;
    kaskom::SingleActions actions;
    actions.time = kaskom::RunTimeMode;
    actions.firmware = kaskom::RunFirmwareMode;
    actions.find = kaskom::RunFindMode;
    actions.cardFind = kaskom::RunCardFindMode;
    return kaskom::RunProgram(session, args, actions, &output);
}
