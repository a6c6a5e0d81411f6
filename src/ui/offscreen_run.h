// RunOffscreen: runs code that needs the window's Qt application without a display, for
// tools beside the program (the table editor's benchmark) that must not include Qt
// themselves. Sets Qt's offscreen platform unless another is asked for, keeps what the
// window stores in the user's config in `configDir`, and gives the application the
// program's names, as kaskom-gui does.
//
//   return RunOffscreen(argc, argv, "/tmp/scratch-config", [] { ...; return 0; });
#pragma once

#include <functional>
#include <string>

namespace kaskom {

/// Builds the application, runs `body` in it and returns what `body` returns.
int RunOffscreen(int& argc, char** argv, const std::string& configDir,
                 const std::function<int()>& body);

}  // namespace kaskom
