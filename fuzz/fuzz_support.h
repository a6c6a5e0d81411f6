// What every fuzz target shares: a fresh Session over a recording output whose program
// directory lies on a memory file system (/dev/shm when there is one), cleared before each
// input, and the splitting of one input into the parts a target needs.
//
// A target runs the code under test inside Guarded: a Failure (RaiseError) is the normal end
// of malformed input and is swallowed; anything else (a crash, a sanitizer report, another
// exception) is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/recording_output.h"
#include "core/session.h"

namespace kaskom::fuzz {

/// The program directory of this process, made once, emptied by FreshSession.
const std::filesystem::path& ProgramDirectory();

/// Removes every file of the program directory.
void ClearProgramDirectory();

/// Writes `bytes` to `name` in the program directory.
void WriteProgramFile(std::string_view name, std::string_view bytes);

/// Reads `name` from the program directory ("" when it is missing).
std::string ReadProgramFile(std::string_view name);

/// A session whose ProgramDir is the (emptied) program directory.
struct FuzzSession {
    FuzzSession();
    RecordingOutput output;
    Session session;
};

/// Runs `body`; a Failure is swallowed, everything else escapes.
void Guarded(const std::function<void()>& body);

/// Cuts `input` into at most `parts` pieces at the byte `separator`; the last piece keeps
/// the rest. Missing pieces are empty.
std::vector<std::string_view> Split(std::string_view input, char separator, std::size_t parts);

/// Takes one byte from the front of `input` (0 when it is empty).
std::uint8_t TakeByte(std::string_view& input);

}  // namespace kaskom::fuzz
