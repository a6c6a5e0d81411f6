/*
 * Gives the fuzz targets one scratch program directory per process and helpers to write and read
 * files in it. FuzzSession empties that directory and points a fresh Session at it, so each input
 * starts with no files. Guarded runs the code under test and swallows only Failure. Split and
 * TakeByte cut one input into the parts a target needs.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "core/error.h"

namespace kaskom::fuzz {

namespace {

/// A directory made for this process and removed when it ends.
struct ScratchDirectory {
    ScratchDirectory() {
        // /dev/shm is used when it is a directory, else the system temp directory.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kaskom-fuzz-XXXXXX").string();
        // mkdtemp fills the XXXXXX in place; without a directory no target can run, so the process
        // aborts.
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

}  // namespace

const std::filesystem::path& ProgramDirectory() {
    // A function-local static: the directory is made on the first call and removed at process
    // exit.
    static const ScratchDirectory dir;
    return dir.path;
}

void ClearProgramDirectory() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(ProgramDirectory(), ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

void WriteProgramFile(std::string_view name, std::string_view bytes) {
    std::ofstream out(ProgramDirectory() / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadProgramFile(std::string_view name) {
    std::ifstream in(ProgramDirectory() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The output member is declared before session, so it exists when session binds to it.
FuzzSession::FuzzSession() : session(output) {
    ClearProgramDirectory();
    session.settings.ProgramDir = ProgramDirectory().string() + "/";
}

void Guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const Failure&) {
    }
}

std::vector<std::string_view> Split(std::string_view input, char separator, std::size_t parts) {
    std::vector<std::string_view> pieces;
    // For "a,b" with parts 3: "a" is cut, no second separator is found, "b" is kept, and resize
    // adds "". With parts 0, the result is empty.
    while (pieces.size() + 1 < parts) {
        const std::size_t at = input.find(separator);
        if (at == std::string_view::npos) break;
        pieces.push_back(input.substr(0, at));
        input.remove_prefix(at + 1);
    }
    pieces.push_back(input);
    pieces.resize(parts);
    return pieces;
}

std::uint8_t TakeByte(std::string_view& input) {
    // Returns 0 on empty input, so a short input reads as trailing zero bytes.
    if (input.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(input.front());
    input.remove_prefix(1);
    return byte;
}

}  // namespace kaskom::fuzz
