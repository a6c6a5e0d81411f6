// AwaitInDirectory: a test waits for something a program does to a directory's files.
//
// The condition is looked at once, and again after every file created, written and closed,
// or renamed into the directory (inotify), never on a clock:
//
//   AwaitInDirectory(dir, [&] { return fs::exists(dir / "tk"); }, 30s);
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace kaskom::test {

/// True once `ready()` holds; false when `wait` passed first (or the directory cannot be
/// watched).
bool AwaitInDirectory(const std::filesystem::path& dir, const std::function<bool()>& ready,
                      std::chrono::milliseconds wait);

}  // namespace kaskom::test
