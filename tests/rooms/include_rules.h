// IncludeRules: which room a source file may include, read from a table, and a check of a
// whole source tree against it.
//
// The table (allowed_includes.txt beside this file) has one line per folder:
//   src/convert:   blocks core
// naming the rooms the folder's files may include besides their own (the folder's last
// part). A room is the first part of a quoted include path. CheckTree reads every .h and .cpp
// file below the folders of the table and of src/, and returns one line per include that
// breaks a rule:
//
//   const IncludeRules rules = ParseIncludeRules(ReadFile(".../allowed_includes.txt"));
//   for (const std::string& v : CheckTree(sourceRoot, rules)) ADD_FAILURE() << v;
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kaskom::test {

struct IncludeRules {
    /// Folder (as written in the table) -> rooms its files may include besides their own.
    std::map<std::string, std::set<std::string>> allowed;
    /// Lines of the table that could not be read, as messages.
    std::vector<std::string> errors;
};

/// Reads the table; '#' starts a comment, blank lines are skipped.
IncludeRules ParseIncludeRules(std::string_view text);

/// The folders of src/ whose rules form a cycle (room A may include B and B, perhaps through
/// others, may include A), one message per room on a cycle; empty when the rooms are layers.
std::vector<std::string> FindCycles(const IncludeRules& rules);

/// Every include under `root` that breaks the rules, as "file:line: message": a room the
/// folder may not use, a path leaving its folder ("../"), a Qt header outside src/ui and
/// tests/ui, and a folder of src/ without a rule.
std::vector<std::string> CheckTree(const std::filesystem::path& root, const IncludeRules& rules);

}  // namespace kaskom::test
