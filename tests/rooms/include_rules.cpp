/*
 * Checks which includes each source folder may use, from a table of "folder: rooms" lines.
 * ParseIncludeRules turns the table into an allowed map and a list of line errors, and FindCycles
 * looks for rooms under src/ that reach themselves through that map. CheckTree reports src/
 * folders without a rule and table folders that do not exist. It then gives each source file under
 * a table folder the rule of the longest folder holding it. CheckFile scans the #include lines,
 * checking the first part of a quoted path against the file's room and its allowed rooms and
 * keeping Qt headers inside the ui folders. Files outside the table are scanned with no rule, so
 * only Qt and ".." are checked there.
 */
#include "rooms/include_rules.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace kaskom::test {
namespace {

// An all-blank text gives an empty view. "  src \r" gives "src".
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

/// The room of a folder: its last part ("src/convert" -> "convert").
std::string RoomOf(const std::string& folder) {
    const auto slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

bool IsSource(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp";
}

/// Qt's headers (<QWidget>, <QtCore/QObject>): no other header starts with a capital Q.
bool IsQtHeader(std::string_view name) {
    // "QWidget" and "QtCore/QObject" match, through the capital or through 't' after Q. "Queue"
    // and a lone "Q" do not.
    return name.size() > 1 && name[0] == 'Q' &&
           ((name[1] >= 'A' && name[1] <= 'Z') || name[1] == 't');
}

bool QtAllowed(const std::string& folder) {
    // Prefixes end with a slash, so "src/uix" is not a ui folder.
    return folder == "src/ui" || folder.starts_with("src/ui/") || folder == "tests/ui" ||
           folder.starts_with("tests/ui/");
}

void CheckFile(const std::filesystem::path& file, const std::string& shown,
               const std::string& folder, const std::set<std::string>* allowed,
               std::vector<std::string>& violations) {
    static const std::regex kQuoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    static const std::regex kAngled(R"(^\s*#\s*include\s*<([^>]+)>)");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        violations.push_back(shown + ": cannot be read");
        return;
    }
    const std::string own = RoomOf(folder);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string place = shown + ":" + std::to_string(number) + ": ";
        std::smatch match;
        // Angled includes are only checked for Qt and never for rooms.
        if (std::regex_search(line, match, kAngled)) {
            if (IsQtHeader(match[1].str()) && !QtAllowed(folder)) {
                violations.push_back(place + "Qt header <" + match[1].str() + "> outside src/ui");
            }
            continue;
        }
        if (!std::regex_search(line, match, kQuoted)) continue;
        const std::string path = match[1].str();
        // Any ".." in the path is refused, even inside a name.
        if (path.find("..") != std::string::npos) {
            violations.push_back(place + "\"" + path + "\" leaves its folder");
            continue;
        }
        const auto slash = path.find('/');
        // Paths without a slash and files without a rule are not checked for rooms.
        if (slash == std::string::npos || allowed == nullptr) continue;
        const std::string room = path.substr(0, slash);
        // The own room is always allowed. For example, a file in "src/convert" may include
        // "convert/x.h", but "link/y.h" needs "link" in its rule.
        if (room != own && allowed->count(room) == 0) {
            violations.push_back(place + folder + " may not include room \"" + room + "\" (\"" +
                                 path + "\")");
        }
    }
}

}  // namespace

IncludeRules ParseIncludeRules(std::string_view text) {
    IncludeRules rules;
    std::istringstream in{std::string(text)};
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        std::string_view line = raw;
        // Everything after '#' is a comment of the table.
        if (const auto hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        line = Trim(line);
        if (line.empty()) continue;
        const auto colon = line.find(':');
        const std::string folder(Trim(line.substr(0, colon)));
        // Rejects a line without a colon, with an empty folder or with a folder ending in '/'.
        if (colon == std::string_view::npos || folder.empty() || folder.back() == '/') {
            rules.errors.push_back("line " + std::to_string(number) + ": not \"folder: rooms\"");
            continue;
        }
        // A repeated folder is reported and its first rule is kept.
        if (rules.allowed.count(folder) != 0) {
            rules.errors.push_back("line " + std::to_string(number) + ": " + folder + " again");
            continue;
        }
        const std::vector<std::string> rooms = Words(line.substr(colon + 1));
        // An empty list after the colon is valid: that folder may include only its own room.
        // Repeated rooms collapse into the set.
        rules.allowed[folder] = {rooms.begin(), rooms.end()};
    }
    return rules;
}

std::vector<std::string> FindCycles(const IncludeRules& rules) {
    // The rooms of src/ and the rooms each may use.
    std::map<std::string, std::set<std::string>> uses;
    for (const auto& [folder, rooms] : rules.allowed) {
        // Only folders under src/ take part, keyed by their last part. Rooms without a rule of
        // their own are dead ends of the search.
        if (folder.starts_with("src/")) uses[RoomOf(folder)] = rooms;
    }
    std::vector<std::string> cycles;
    for (const auto& [start, _] : uses) {
        // Is `start` reachable from the rooms it uses?
        std::set<std::string> seen;
        // A depth-first search from the rooms `start` uses. With convert using link and link using
        // convert, both are reported, once each because of the break.
        std::vector<std::string> pending(uses[start].begin(), uses[start].end());
        while (!pending.empty()) {
            const std::string room = pending.back();
            pending.pop_back();
            if (room == start) {
                cycles.push_back("room \"" + start + "\" reaches itself through its rules");
                break;
            }
            // Each room is expanded once, so a cycle that does not pass through `start` cannot
            // loop the search.
            if (!seen.insert(room).second) continue;
            const auto next = uses.find(room);
            if (next != uses.end())
                pending.insert(pending.end(), next->second.begin(), next->second.end());
        }
    }
    return cycles;
}

std::vector<std::string> CheckTree(const std::filesystem::path& root, const IncludeRules& rules) {
    namespace fs = std::filesystem;
    std::vector<std::string> violations;
    // Every folder of src/ is a room and needs a rule.
    if (fs::is_directory(root / "src")) {
        // Only the immediate subfolders of src/ count; plain files there are skipped.
        for (const fs::directory_entry& entry : fs::directory_iterator(root / "src")) {
            const std::string folder = "src/" + entry.path().filename().string();
            if (entry.is_directory() && rules.allowed.count(folder) == 0) {
                violations.push_back(folder + ": no rule in the table");
            }
        }
    }
    // Files under a folder of the table; the longest folder that holds the file rules it.
    std::vector<fs::path> files;
    for (const auto& [folder, _] : rules.allowed) {
        if (!fs::is_directory(root / folder)) {
            violations.push_back(folder + ": no such folder");
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
        }
    }
    // Nested table folders such as src/ui and src/ui/x list the same files, so duplicates are
    // dropped before checking.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (const fs::path& file : files) {
        const std::string shown = file.lexically_relative(root).generic_string();
        std::string folder;
        // The longest match wins. For example, src/ui/x/a.cpp takes the rule of src/ui/x over
        // src/ui.
        for (const auto& [candidate, _] : rules.allowed) {
            if (shown.starts_with(candidate + "/") && candidate.size() > folder.size()) {
                folder = candidate;
            }
        }
        CheckFile(file, shown, folder, &rules.allowed.at(folder), violations);
    }
    // Qt stays in the window: also outside the folders of the table.
    for (const char* top : {"src", "sim", "bench", "fuzz"}) {
        if (!fs::is_directory(root / top)) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            const std::string shown = entry.path().lexically_relative(root).generic_string();
            // Outside the table, the file's own parent folder decides whether Qt is allowed.
            const std::string folder =
                entry.path().parent_path().lexically_relative(root).generic_string();
            bool ruled = false;
            for (const auto& [candidate, _] : rules.allowed) {
                ruled = ruled || shown.starts_with(candidate + "/");
            }
            // Files under a table folder were already checked above and are skipped here.
            if (!ruled) CheckFile(entry.path(), shown, folder, nullptr, violations);
        }
    }
    return violations;
}

}  // namespace kaskom::test
