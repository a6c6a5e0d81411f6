// Rewriting port, speed and terminal in the command files of the program directory.
//   byte 0: what to rewrite (bits 0 to 2), bit 3 the register search's rewrite (".cmx" too);
//   bytes 1 to 3: port, speed code, terminal; the rest: up to three files separated by 0xFF
//   ("a.cmd", "b.cmd", "c.cmx").
// Invariants: a file that is no command file is never touched, and no file is emptied.
#include "fuzz_support.h"
#include "jobs/command_file_rewrite.h"
#include "link/speed_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaskom;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::uint8_t what = fuzz::TakeByte(input);
    const std::uint8_t port = fuzz::TakeByte(input);
    const std::uint8_t speed = fuzz::TakeByte(input);
    const std::uint8_t terminal = fuzz::TakeByte(input);
    fuzz::FuzzSession fuzz;
    Settings& s = fuzz.session.settings;
    s.PortNumber = port % 99 + 1;
    s.BaudRate = SpeedTable[speed % SpeedTable.size()];
    s.TerminalNumber = terminal;

    const char* names[] = {"a.cmd", "b.cmd", "c.cmx"};
    const std::vector<std::string_view> files = fuzz::Split(input, '\xFF', 3);
    for (std::size_t i = 0; i < 3; ++i) fuzz::WriteProgramFile(names[i], files[i]);
    const std::string other = "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n";
    fuzz::WriteProgramFile("other.txt", other);

    fuzz::Guarded([&] {
        if ((what & 8) != 0) {
            RewriteFoundValues(fuzz.session);
        } else {
            RewriteCommandFiles(fuzz.session, what & 7, false, false);
        }
    });
    if (fuzz::ReadProgramFile("other.txt") != other) std::abort();
    for (std::size_t i = 0; i < 3; ++i) {
        if (!files[i].empty() && fuzz::ReadProgramFile(names[i]).empty()) std::abort();
    }
    return 0;
}
