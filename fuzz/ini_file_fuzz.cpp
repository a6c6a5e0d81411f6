// KASKOM.INI beside the program.
#include "core/ini_file.h"
#include "fuzz_support.h"

// Writes the input as the settings file in a fresh program directory and reads it into the
// session's settings.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaskom;
    fuzz::FuzzSession fuzz;
    fuzz::WriteProgramFile("kaskom.ini", {reinterpret_cast<const char*>(data), size});
    fuzz::Guarded([&] { ReadSettingsFile(fuzz.session); });
    return 0;
}
