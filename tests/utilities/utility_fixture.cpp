/*
 * Implements the test fixture. Each serial link the session opens is a FakeRegisterLink that
 * records every command and may hold it until released or stopped. The link then moves data
 * between the FakeRegister maps and the temporary directory. The fixture wires this link and a
 * no-op register search into a fresh session, and its destructor releases any held command before
 * joining the transfer worker.
 */
#include "utility_fixture.h"

#include "core/builtin_command_files.h"
#include "core/error.h"
#include "core/file_names.h"
#include "jobs/transfer.h"

namespace kaskom::test {
namespace {

// Keeps the text before the first dot, upper-cased, so "Glogo2.dat" gives "GLOGO2"; without a dot
// the whole name is kept.
std::string UpperStem(std::string_view dataFile) {
    std::string stem(dataFile.substr(0, dataFile.find('.')));
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return stem;
}

}  // namespace

void FakeRegisterLink::Perform(Session& session) {
    const CommandEntry& command = session.command;
    const std::string stem = UpperStem(command.DataFileName);
    {
        std::lock_guard lock(reg_.mutex);
        // Recording happens before any hold, so a held or failing command still shows in
        // `commands`.
        reg_.commands.push_back(command.CommandText + ";" + stem);
    }
    if (reg_.hold && (reg_.holdDigit == 0 || reg_.holdDigit == command.CommandDigit)) {
        // Waits as a wait on the line does: a stop of the job ends it at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polls `release` every 2 ms for up to 20 s, checking for a stop each time; after the
        // deadline the command goes on as if released.
        while (!reg_.release.WaitFor(std::chrono::milliseconds(2)) &&
               std::chrono::steady_clock::now() < deadline) {
            session.transfer.runner.Stop().RaiseIfRequested();
        }
    }
    if (reg_.failCode != 0) RaiseError(reg_.failCode, 9);
    std::lock_guard lock(reg_.mutex);
    if (command.CommandDigit == '1') {
        // A send keeps the data file's bytes. A read writes `memory` only when it holds that data
        // name, so a missing entry leaves no file.
        reg_.sent[stem] = ReadFile(ResolveFileName(dir_ + command.DataFileName));
    } else if (reg_.memory.count(stem) != 0) {
        WriteFile(dir_ + command.DataFileName, reg_.memory[stem]);
    }
}

UtilityFixture::UtilityFixture() : session(output), context(session, dialogs) {
    s.ProgramDir = dir.Prefix();
    session.settings.CommandDelay = 0;
    // Every serial link the session creates talks to `reg` and the temporary directory.
    session.transfer.links.serial = [this](Session&) {
        return std::make_unique<FakeRegisterLink>(reg, dir.Prefix());
    };
    context.findRegister = [](Session&) {};
}

UtilityFixture::~UtilityFixture() {
    // Releasing first lets a held command end at once, so joining the worker does not wait out the
    // 20 s deadline.
    ReleaseRegister();
}

void UtilityFixture::WriteCommandFiles() {
    WriteBuiltInCommandFiles(session);
    dir.Write("keyatbu.cmx", "000001,1,7,1,ERA\r\n/20-00/61/;P_KEYATB\r\n");
}

void UtilityFixture::ReleaseRegister() {
    reg.release.Set();
    JoinTransferWorker(session);
}

}  // namespace kaskom::test
