/*
 * Decides whether a run should go to the window program and, if so, replaces the process with it.
 * WantsWindow replays the INI reading in a silent scratch session to learn the final settings.
 * HandOverToWindow checks for a display, that wish and an executable kaskom-gui beside the running
 * program, then execs it with the same arguments. Each failed check returns, and the caller goes
 * on headless.
 */
#include "app/handover.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "app/startup.h"
#include "core/error.h"
#include "core/ini_file.h"
#include "core/recording_output.h"
#include "core/session.h"

namespace kaskom {
namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool WantsWindow(const Session& parsed) {
    RecordingOutput silent;
    Session scratch(silent);
    scratch.settings = parsed.settings;
    SetRunDefaults(scratch.settings);
    try {
        ReadSettingsFile(scratch);
    } catch (const Failure&) {
        // A failing INI file may have changed part of the settings; putting back the parsed ones
        // keeps exactly the command line's wish.
        scratch.settings = parsed.settings;
    }
    const Settings& s = scratch.settings;
    const bool windowed =
        !s.RunCommandFile && !s.TimeMode && !s.FirmwareMode && !s.FindMode && !s.CardFindMode;
    // The card search switches the window off before it runs (startup.h).
    const bool window = s.WindowShown && !s.CardFindMode;
    return windowed || window || s.ReportResult;
}

bool DisplayAvailable() {
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

std::string WindowProgramPath() {
    char self[PATH_MAX];
    // readlink does not terminate the buffer, so the string is built from the returned length n,
    // with one byte kept spare.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    const std::string path(self, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1) + "kaskom-gui";
}

void HandOverToWindow(Session& session, std::span<const std::string> args) {
    if (!DisplayAvailable() || !WantsWindow(session)) return;
    const std::string program = WindowProgramPath();
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) return;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // execv takes non-const pointers but does not change the strings; args stays alive until the
    // exec.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    // The exec failed: the run goes on without the window.
}

}  // namespace kaskom
