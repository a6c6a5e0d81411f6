// Verifying a journal file's section digests.
#include "convert/journal_digest.h"
#include "fuzz_support.h"

// Writes the input as JOURNAL.txt in a fresh program directory and verifies its section digests by
// the file's full path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaskom;
    fuzz::FuzzSession fuzz;
    fuzz::WriteProgramFile("JOURNAL.txt", {reinterpret_cast<const char*>(data), size});
    fuzz::Guarded(
        [&] { VerifyJournal(fuzz.session, (fuzz::ProgramDirectory() / "JOURNAL.txt").string()); });
    return 0;
}
