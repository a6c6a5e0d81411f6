// Every file the program writes goes through the file layer's one replacement (or, for the
// result log, its one append): the few places that open a file for writing or rename one
// themselves are listed here with the reason they may. A new writer that bypasses the layer
// fails this test until it uses the layer or is added to the list with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>

namespace kaskom {
namespace {

/// The kinds of writing a source file can do without the layer: a regular expression, and
/// a word that a line must hold for the expression to be tried (std::regex is slow).
struct WriterPattern {
    std::regex pattern;
    const char* word;
    bool statement;  ///< matched against the whole statement, up to its ';'
};

const std::map<std::string, WriterPattern>& WriterPatterns() {
    static const std::map<std::string, WriterPattern> patterns = {
        {"raw open", {std::regex(R"((^|[^\w.>])(::)?(f?open|openat|creat)\s*\()"), "open", false}},
        {"stream",
         {std::regex(R"((^|[^<\w])(std::)?o?fstream\b|\bQSaveFile\b|\bQFile\b)"), "", false}},
        {"raw rename", {std::regex(R"((::|std::)(rename|link|symlink)\s*\()"), "", false}},
        {"program file for writing",
         {std::regex(R"(OpenProgramFile\([^;]*'[w+Bb]')"), "OpenProgramFile(", true}},
        {"open for writing",
         {std::regex(R"(OpenFile\([^;]*O_(WRONLY|RDWR|CREAT))"), "OpenFile(", true}},
        {"rename", {std::regex(R"(\b(RenameFile|RenamePath|InstallFile)\s*\()"), "", false}},
    };
    return patterns;
}

/// How often `kind` occurs in `code`.
int Occurrences(const std::string& code, const WriterPattern& kind) {
    int count = 0;
    if (kind.statement) {
        for (std::size_t at = code.find(kind.word); at != std::string::npos;
             at = code.find(kind.word, at + 1)) {
            const std::size_t end = std::min(code.find(';', at), code.size());
            const std::string statement = code.substr(at, end - at);
            count += std::regex_search(statement, kind.pattern) ? 1 : 0;
        }
        return count;
    }
    std::istringstream lines(code);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("#include") || line.find(kind.word) == std::string::npos) continue;
        count += static_cast<int>(std::distance(
            std::sregex_iterator(line.begin(), line.end(), kind.pattern), std::sregex_iterator()));
    }
    return count;
}

/// The file layer itself: these implement the replacement, the append and the opens.
bool InFileLayer(const std::string& path) {
    for (const char* layer :
         {"src/core/file_system.", "src/core/file_names.", "src/core/program_file."}) {
        if (path.starts_with(layer)) return true;
    }
    return false;
}

/// The text without its line comments ("//" at the start of a line or after a blank).
std::string WithoutComments(const std::string& text) {
    std::string code;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::size_t cut = line.find("//");
        while (cut != std::string::npos && cut > 0 && line[cut - 1] != ' ' &&
               line[cut - 1] != '\t') {
            cut = line.find("//", cut + 2);
        }
        code += line.substr(0, cut) + "\n";
    }
    return code;
}

using Key = std::tuple<std::string, std::string>;  // file, kind

std::map<Key, int> WritersInSources() {
    const std::filesystem::path top(KASKOM_SOURCE_DIR);
    std::map<Key, int> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top / "src")) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string path = std::filesystem::relative(entry.path(), top).generic_string();
        if (InFileLayer(path)) continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        const std::string code = WithoutComments(text.str());
        for (const auto& [kind, pattern] : WriterPatterns()) {
            if (const int count = Occurrences(code, pattern); count > 0)
                found[{path, kind}] = count;
        }
    }
    return found;
}

/// The writers outside the layer, how many each file has, and why each may be one.
struct Allowed {
    const char* file;
    const char* kind;
    int count;
    const char* reason;
};

constexpr Allowed kAllowedWriters[] = {
    {"src/core/part_file.cpp", "program file for writing", 1,
     "writes NAME.part, which the replacement then installs"},
    {"src/core/part_file.cpp", "rename", 1, "installs NAME.part through the layer"},
    {"src/core/program_dir_lock.cpp", "open for writing", 2,
     "the lock file: created empty, never written"},
    {"src/jobs/result_log.cpp", "open for writing", 1,
     "the log trim reads the log, creating it when missing"},
    {"src/jobs/error_end.cpp", "rename", 1, "keeps work01.tmp as wlasterr.tmp"},
    {"src/convert/journal.cpp", "program file for writing", 1,
     "the journal file grows by a section per download; it is never replaced"},
    {"src/convert/text_line_blocks.cpp", "program file for writing", 1, "the work file work02.tmp"},
    {"src/convert/upload.cpp", "program file for writing", 2, "the work file work02.tmp"},
    {"src/sdcard/card_files.cpp", "program file for writing", 1, "the work file work01.tmp"},
    {"src/serial/block_protocol.cpp", "program file for writing", 1, "the work file work01.tmp"},
    {"src/serial/serial_port.cpp", "program file for writing", 1, "the byte trace rsdata"},
    {"src/serial/serial_port.cpp", "open for writing", 1, "the serial device, not a file"},
    {"src/ui/table_csv.cpp", "open for writing", 1,
     "the window's CSV export: its own NAME.part, synced, then installed by InstallFile"},
    {"src/ui/table_csv.cpp", "rename", 1, "installs the CSV export's NAME.part through the layer"},
    {"src/ui/table_csv.cpp", "program file for writing", 1,
     "the CSV import's scratch data file, removed when the import is done"},
};

TEST(FileWriters, EveryWriterOutsideTheFileLayerIsListedWithItsReason) {
    std::map<Key, int> expected;
    for (const Allowed& allowed : kAllowedWriters)
        expected[{allowed.file, allowed.kind}] = allowed.count;
    const std::map<Key, int> found = WritersInSources();
    for (const auto& [key, count] : found) {
        const auto listed = expected.find(key);
        EXPECT_TRUE(listed != expected.end() && listed->second == count)
            << std::get<0>(key) << ": " << count << " x " << std::get<1>(key)
            << " outside the file layer; write through ReplaceFileContents / PartFile / "
               "ReplaceOwnFile / AppendWhole (core/file_system.h, core/part_file.h), or list it "
               "here with its reason";
    }
    for (const auto& [key, count] : expected) {
        EXPECT_TRUE(found.contains(key)) << std::get<0>(key) << ": the listed " << std::get<1>(key)
                                         << " is gone; remove it from the list";
    }
}

// The patterns find what they are meant to find (so that an empty result means something).
TEST(FileWriters, PatternsRecogniseTheWaysToWriteAFile) {
    const auto& patterns = WriterPatterns();
    const std::pair<const char*, const char*> cases[] = {
        {"raw open", "int fd = ::open(path.c_str(), O_WRONLY);"},
        {"raw open", "FILE* f = fopen(\"x\", \"w\");"},
        {"stream", "std::ofstream out(path);"},
        {"raw rename", "std::rename(a, b);"},
        {"program file for writing", "ProgramFile f = OpenProgramFile(session, \"tk\", 'w');"},
        {"open for writing", "OpenFile(path,\n    O_WRONLY | O_CREAT)"},
        {"rename", "RenameFile(a, b)"},
    };
    for (const auto& [kind, code] : cases) {
        EXPECT_EQ(Occurrences(code, patterns.at(kind)), 1) << kind << ": " << code;
    }
    EXPECT_EQ(Occurrences("OpenProgramFile(session, name, 'r');",
                          patterns.at("program file for writing")),
              0);
    EXPECT_EQ(Occurrences("port.open(x);", patterns.at("raw open")), 0);
    EXPECT_EQ(Occurrences("#include <fstream>\nstd::ifstream in(x);", patterns.at("stream")), 0);
    EXPECT_EQ(WithoutComments("a(); // ::open(x)\n"), "a(); \n");
}

}  // namespace
}  // namespace kaskom
