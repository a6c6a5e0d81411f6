// kaskom: the program's entry point.
//
// Builds the session with the headless output, plugs in the links and single-action modes
// that this build contains, and runs the start-up (app/startup.h). A link or mode is part of
// the build when its header exists (src/app/CMakeLists.txt defines KASKOM_HAVE_... then):
// serial/serial_link.h (MakeSerialLink),
// sdcard/sd_link.h (MakeSdLink), serial/register_search.h (RunFindMode),
// sdcard/card_finder.h (RunCardFindMode), tools/date_time.h (RunTimeMode),
// tools/firmware_version.h (RunFirmwareMode).
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/headless_output.h"
#include "core/session.h"
#include "jobs/link_operations.h"

#ifdef KASKOM_HAVE_SERIAL_LINK
#include "serial/serial_link.h"
#endif
#ifdef KASKOM_HAVE_SD_LINK
#include "sdcard/sd_link.h"
#endif
#ifdef KASKOM_HAVE_FIND_MODE
#include "serial/register_search.h"
#endif
#ifdef KASKOM_HAVE_CARD_FIND_MODE
#include "sdcard/card_finder.h"
#endif
#ifdef KASKOM_HAVE_TIME_MODE
#include "tools/date_time.h"
#endif
#ifdef KASKOM_HAVE_FIRMWARE_MODE
#include "tools/firmware_version.h"
#endif

namespace {

void PlugInLinks([[maybe_unused]] kaskom::LinkFactories& links) {
#ifdef KASKOM_HAVE_SERIAL_LINK
    links.serial = kaskom::MakeSerialLink;
#endif
#ifdef KASKOM_HAVE_SD_LINK
    links.sdCard = kaskom::MakeSdLink;
#endif
}

kaskom::SingleActions SingleActionsOfThisBuild() {
    kaskom::SingleActions actions;
#ifdef KASKOM_HAVE_TIME_MODE
    actions.time = kaskom::RunTimeMode;
#endif
#ifdef KASKOM_HAVE_FIRMWARE_MODE
    actions.firmware = kaskom::RunFirmwareMode;
#endif
#ifdef KASKOM_HAVE_FIND_MODE
    actions.find = kaskom::RunFindMode;
#endif
#ifdef KASKOM_HAVE_CARD_FIND_MODE
    actions.cardFind = kaskom::RunCardFindMode;
#endif
    return actions;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    kaskom::HeadlessOutput output;
    kaskom::Session session(output);
    PlugInLinks(session.transfer.links);
    return kaskom::RunProgram(session, args, SingleActionsOfThisBuild(), &output);
}
