// The command line: arguments separated by NUL bytes, the first the program's path.
#include <span>

#include "core/command_line.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaskom;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (std::string_view arg : fuzz::Split(input, '\0', 64)) args.emplace_back(arg);
    fuzz::FuzzSession fuzz;
    fuzz::Guarded([&] { ParseCommandLine(fuzz.session, std::span<const std::string>(args)); });
    return 0;
}
