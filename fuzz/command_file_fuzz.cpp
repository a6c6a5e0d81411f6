// A command file: header, commands, data names (numbered ones included), walked to its end.
#include "fuzz_support.h"
#include "jobs/command_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaskom;
    fuzz::FuzzSession fuzz;
    fuzz::WriteProgramFile("job.cmd", {reinterpret_cast<const char*>(data), size});
    fuzz::WriteProgramFile("P_PLU0007.dat", "");
    fuzz.session.settings.CommandFileName = "job";
    fuzz::Guarded([&] {
        // A file of at most 2048 bytes holds fewer commands than this.
        for (int i = 0; i < 4096 && NextCommand(fuzz.session); ++i) {
        }
    });
    return 0;
}
