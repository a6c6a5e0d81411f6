/*
 * Keeps the register's files as text in one directory: one "<CODE>.set" per file code, a "status"
 * file and "<name>.blocks" files, converting between those texts and DataSet values. Every method
 * that touches the files takes mutex_ first, and every write goes through WriteText, which writes
 * a ".new" file and renames it over the old one. DataSet methods read fields straight from the
 * header digits at fixed offsets, and SplitIntoSets cuts one set into numbered parts for Store.
 */
#include "sim/register_memory.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sim/hex_text.h"

namespace kaskom::sim {
namespace {

constexpr char kSetSuffix[] = ".set";
constexpr char kStatusFile[] = "status";
// Stream digits are written 96 to a line (48 bytes), so long streams stay readable; ParseSets
// joins the pieces again.
constexpr std::size_t kStreamLine = 96;

/// "<name>.blocks" with every character but letters and digits turned into "_", so that no
/// name reaches outside the memory directory.
std::string BlocksName(std::string_view name) {
    std::string safe(name);
    for (char& c : safe) {
        const bool plain =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!plain) c = '_';
    }
    return safe + ".blocks";
}

// Writes one H line per set, then its R lines, then its S lines; a set holding both records and a
// stream keeps both, and ParseSets reads them back the same way.
std::string SetFileText(std::string_view fileCode, const std::vector<DataSet>& sets) {
    std::string text = "# kaskom-sim register file " + std::string(fileCode) +
                       ": H header digits, R one record, S stream digits\n";
    for (const DataSet& set : sets) {
        text += "H " + set.Header + "\n";
        for (const std::string& record : set.Records) text += "R " + record + "\n";
        for (std::size_t at = 0; at < set.Stream.size(); at += kStreamLine) {
            text += "S " + set.Stream.substr(at, kStreamLine) + "\n";
        }
    }
    return text;
}

}  // namespace

std::vector<DataSet> ParseSets(std::string_view text) {
    std::vector<DataSet> sets;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The character after the tag letter is dropped unread, whatever it is; R and S lines
        // before the first H line are ignored, because there is no set yet to hold them.
        if (line.size() < 2 || line[0] == '#') continue;
        const std::string digits = Upper(line.substr(2));
        switch (line[0]) {
            case 'H':
                sets.push_back(DataSet{digits, {}, {}});
                break;
            case 'R':
                if (!sets.empty()) sets.back().Records.push_back(digits);
                break;
            case 'S':
                if (!sets.empty()) sets.back().Stream += digits;
                break;
            default:
                break;
        }
    }
    return sets;
}

bool IsFileCode(std::string_view code) {
    return code.size() == 2 && AllHex(code);
}

bool DataSet::StreamMode() const {
    // The first two digits are field 1; "00" there means stream mode, and FileCode then takes
    // digits 2 and 3 (field 2) instead of 0 and 1.
    return Header.compare(0, 2, "00") == 0;
}

std::string DataSet::FileCode() const {
    return Header.substr(StreamMode() ? 2 : 0, 2);
}

std::uint32_t DataSet::RecordLength() const {
    std::uint32_t length = 0;
    // Reads two digits per field from index 18 to the end: a 178-digit header gives (178-18)/2 =
    // 80 fields. Pairs that are not hex add nothing; fields "04" and "05" add 4+5 = 9.
    for (std::size_t at = kFieldSizesAt; at + 2 <= Header.size(); at += 2) {
        const int high = HexValue(Header[at]);
        const int low = HexValue(Header[at + 1]);
        if (high >= 0 && low >= 0) length += static_cast<std::uint32_t>(high * 16 + low);
    }
    return length;
}

void DataSet::SetSetNumber(unsigned number) {
    // The number is cut to one byte, so 3 becomes "03"; a header shorter than 16 digits is left
    // unchanged.
    const std::string digits = ByteHex(static_cast<std::uint8_t>(number));
    if (Header.size() >= kSetNumberAt + 2) Header.replace(kSetNumberAt, 2, digits);
}

RegisterMemory::RegisterMemory(std::filesystem::path directory) : directory_(std::move(directory)) {
    // The throwing overload is used, so a directory that cannot be made ends construction with
    // std::filesystem::filesystem_error.
    std::filesystem::create_directories(directory_);
}

std::filesystem::path RegisterMemory::PathOf(std::string_view name) const {
    return directory_ / std::string(name);
}

std::string RegisterMemory::ReadText(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file reads as empty text, which ParseSets turns into no sets and
    // Status into "".
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void RegisterMemory::WriteText(const std::filesystem::path& path, const std::string& text) {
    // Written beside and renamed, so a reader never sees half a file.
    const std::filesystem::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // If the temporary could not be opened the stream has already failed, so this throws too
        // and rename is never reached.
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, path);
}

void RegisterMemory::Clear() {
    const std::lock_guard lock(mutex_);
    std::error_code error;
    // Paths are collected first and removed afterwards, so the directory does not change while it
    // is being iterated; other files, ".new" temporaries among them, stay.
    std::vector<std::filesystem::path> doomed;
    for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
        const std::string name = entry.path().filename().string();
        if (name == kStatusFile || name.ends_with(kSetSuffix) || name.ends_with(".blocks")) {
            doomed.push_back(entry.path());
        }
    }
    for (const auto& path : doomed) std::filesystem::remove(path, error);
}

bool RegisterMemory::Empty() const {
    return FileCodes().empty();
}

std::vector<DataSet> RegisterMemory::Sets(std::string_view fileCode) const {
    if (!IsFileCode(fileCode)) return {};
    const std::lock_guard lock(mutex_);
    // Upper makes "1a" and "1A" name the same file even on a case-sensitive filesystem.
    return ParseSets(ReadText(PathOf(Upper(fileCode) + kSetSuffix)));
}

void RegisterMemory::Store(std::string_view fileCode, const std::vector<DataSet>& sets) {
    if (!IsFileCode(fileCode)) {
        throw std::invalid_argument("not a register file code: " + std::string(fileCode));
    }
    const std::lock_guard lock(mutex_);
    const std::string code = Upper(fileCode);
    WriteText(PathOf(code + kSetSuffix), SetFileText(code, sets));
}

std::vector<std::string> RegisterMemory::FileCodes() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> codes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
        const std::string name = entry.path().filename().string();
        // The name must be 2+4 = 6 characters: "11.set" matches, "1.set" and "111.set" do not, and
        // "1a.set" is reported as "1A".
        if (name.size() == 2 + sizeof kSetSuffix - 1 && name.ends_with(kSetSuffix) &&
            IsFileCode(name.substr(0, 2))) {
            codes.push_back(Upper(name.substr(0, 2)));
        }
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::string RegisterMemory::Status() const {
    const std::lock_guard lock(mutex_);
    std::istringstream lines(ReadText(PathOf(kStatusFile)));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only the first line that is neither empty nor a comment counts; later lines are ignored.
        if (!line.empty() && line[0] != '#') return Upper(line);
    }
    return {};
}

void RegisterMemory::StoreStatus(std::string_view digits) {
    const std::lock_guard lock(mutex_);
    WriteText(PathOf(kStatusFile), "# kaskom-sim status block: 4 hex digits and 18 bytes\n" +
                                       std::string(digits) + "\n");
}

void RegisterMemory::StoreBlocks(std::string_view name, const std::vector<std::string>& payloads) {
    const std::lock_guard lock(mutex_);
    std::string text;
    // One payload per line; Blocks reads them back line by line in the same order.
    for (const std::string& payload : payloads) text += payload + "\n";
    WriteText(PathOf(BlocksName(name)), text);
}

std::vector<std::string> RegisterMemory::Blocks(std::string_view name) const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> payloads;
    std::istringstream lines(ReadText(PathOf(BlocksName(name))));
    std::string line;
    while (std::getline(lines, line)) payloads.push_back(line);
    return payloads;
}

std::vector<DataSet> SplitIntoSets(const DataSet& set, unsigned count) {
    // A count of 0 is treated as 1.
    count = std::max(1u, count);
    std::vector<DataSet> sets;
    if (set.StreamMode()) {
        // Whole bytes in each piece.
        const std::size_t bytes = set.Stream.size() / 2;
        // Rounds up per piece: 10 bytes in 3 sets gives 4, 4 and 2 bytes; 2 bytes in 3 sets gives
        // 1, 1 and 0, since from is clamped to the end and the last stream stays empty.
        const std::size_t per = (bytes + count - 1) / count;
        for (unsigned i = 0; i < count; ++i) {
            DataSet part{set.Header, {}, {}};
            const std::size_t from = std::min(bytes, i * per);
            part.Stream = set.Stream.substr(from * 2, std::min(per, bytes - from) * 2);
            sets.push_back(std::move(part));
        }
    } else {
        // The same rounding for records: 5 records in 2 sets give 3 and 2, while 1 record in 3
        // sets gives 1, 0 and 0.
        const std::size_t per = (set.Records.size() + count - 1) / count;
        for (unsigned i = 0; i < count; ++i) {
            DataSet part{set.Header, {}, {}};
            const std::size_t from = std::min(set.Records.size(), i * per);
            const std::size_t to = std::min(set.Records.size(), from + per);
            part.Records.assign(set.Records.begin() + static_cast<std::ptrdiff_t>(from),
                                set.Records.begin() + static_cast<std::ptrdiff_t>(to));
            sets.push_back(std::move(part));
        }
    }
    // Numbers start at 1, so the first set's header carries "01".
    for (unsigned i = 0; i < count; ++i) sets[i].SetSetNumber(i + 1);
    return sets;
}

}  // namespace kaskom::sim
