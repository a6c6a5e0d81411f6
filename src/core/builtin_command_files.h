// BuiltInCommandFiles: the small command files and header files the utilities rely on.
//
// At every start the program makes sure they exist in its directory. An existing file,
// possibly edited by the user, is never touched; a missing one is written with its built-in
// text. Writing is best effort: a file that cannot be written is skipped without a report.
#pragma once

#include <span>
#include <string_view>

namespace kaskom {

struct Session;

struct BuiltInFile {
    std::string_view name;
    std::string_view text;
};

/// The built-in files and their exact contents.
std::span<const BuiltInFile> BuiltInCommandFiles();

/// Writes every built-in file that does not exist yet (looked up ignoring letter case).
void WriteBuiltInCommandFiles(Session& session);

}  // namespace kaskom
