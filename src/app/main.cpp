// kaskom: the program's entry point.
//
// Builds the session with the headless output, plugs in the links and single-action modes
// that this build contains, and runs the start-up (app/startup.h). A link or mode is part of
// the build when its header exists: serial/serial_link.h (MakeSerialLink),
// sdcard/sd_link.h (MakeSdLink), serial/register_search.h (RunFindMode),
// sdcard/card_finder.h (RunCardFindMode), tools/date_time.h (RunTimeMode),
// tools/firmware_version.h (RunFirmwareMode).
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/headless_output.h"
#include "core/session.h"
#include "jobs/link_operations.h"

#if __has_include("serial/serial_link.h")
#include "serial/serial_link.h"
#define KASKOM_HAVE_SERIAL_LINK 1
#endif
#if __has_include("sdcard/sd_link.h")
#include "sdcard/sd_link.h"
#define KASKOM_HAVE_SD_LINK 1
#endif
#if __has_include("serial/register_search.h")
#include "serial/register_search.h"
#define KASKOM_HAVE_FIND_MODE 1
#endif
#if __has_include("sdcard/card_finder.h")
#include "sdcard/card_finder.h"
#define KASKOM_HAVE_CARD_FIND_MODE 1
#endif
#if __has_include("tools/date_time.h")
#include "tools/date_time.h"
#define KASKOM_HAVE_TIME_MODE 1
#endif
#if __has_include("tools/firmware_version.h")
#include "tools/firmware_version.h"
#define KASKOM_HAVE_FIRMWARE_MODE 1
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
