// The program directory: where command files, KASKOM.INI, logs, status and data files live.
//
// In this order:
//   1. the directory named by -C DIR / --directory=DIR on the command line;
//   2. the directory named by the environment variable KASKOM_DIR (set and not empty);
//   3. the directory of the program's own name (argv[0] up to its last '/'), except that a
//      program in a "bin" or "sbin" directory (an installed program: /usr/bin/kaskom, also
//      through a symbolic link or "./kaskom" inside /usr/bin) uses the current directory,
//      as a program started by bare name through PATH does.
// The result is a prefix for file names: empty (the current directory) or ending in '/'.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kaskom {

/// The directory prefix of a program started as `program` (argv[0]); rule 3 above.
std::string ProgramDirOfProgram(std::string_view program);

/// The program directory from the rules above. `named` is the -C value when one was given.
std::string ChooseProgramDir(std::string_view program, const std::optional<std::string>& named);

/// `dir` as a file-name prefix: "" stays "", otherwise it ends in exactly one added '/'.
std::string DirectoryPrefix(std::string_view dir);

}  // namespace kaskom
