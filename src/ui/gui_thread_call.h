// CallOnGuiThread: a job's thread asks the window something and waits for the answer.
//
// A dialog must run on the GUI thread; a job on the runner's thread that needs an answer
// (a file to open, the port dialog) hands the call over and waits until it has run. On the
// GUI thread itself the call simply runs.
//
//   std::optional<DialogFields> answer;
//   CallOnGuiThread([&] { answer = RunPortDialog(window, presets, table); });
#pragma once

#include <functional>

namespace kaskom {

/// Runs `call` on the application's GUI thread and returns once it has run. The GUI
/// thread's event loop must be turning (or the caller is on the GUI thread).
void CallOnGuiThread(const std::function<void()>& call);

}  // namespace kaskom
