// What both programs, kaskom and kaskom-gui, plug into a session: the links (serial line,
// SD card), the register search's rewrite of the command files and the single-action modes
// that are part of the build.
//
//   Session session(output);
//   PlugInLinks(session);
//   RunProgram(session, args, ProgramActions(), &output);
#pragma once

#include <span>
#include <string>

#include "app/startup.h"

namespace kaskom {

struct Session;

void PlugInLinks(Session& session);
SingleActions ProgramActions();

/// The whole headless program: a session with the headless output, the links, the actions.
/// `handOver` as for RunProgram. Returns the exit code.
int RunHeadlessProgram(std::span<const std::string> args, const HandOver& handOver = {});

}  // namespace kaskom
