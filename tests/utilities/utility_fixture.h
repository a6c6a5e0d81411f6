// A session in a temporary program directory with a fake register on the serial link and
// scripted dialogs, for the headless tests of the register utilities.
//
// The fake register keeps data files by the upper-case name of the command's data file:
// a read (command digit 2 or 9) writes memory["P_TAX"] into the data file the command
// names; a send (digit 1) stores the data file's bytes in sent["P_TAX"]. `hold` keeps every
// command waiting until `release` is set or the job is stopped (a register that never
// answers); `failCode` raises that code at place 9.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "link/link_operations.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "utilities/utility_context.h"

namespace kaskom::test {

struct FakeRegister {
    std::mutex mutex;
    std::map<std::string, std::string> memory;  ///< what a read of that data name returns
    std::map<std::string, std::string> sent;    ///< what was sent under that data name
    std::vector<std::string> commands;          ///< "/20-00/A2/;P_TRNTX", in order
    ManualResetEvent release;
    bool hold = false;
    char holdDigit = 0;  ///< with `hold`: only commands of this digit wait (0: every command)
    std::uint32_t failCode = 0;
};

class FakeRegisterLink : public LinkOperations {
  public:
    FakeRegisterLink(FakeRegister& reg, std::string dir) : reg_(reg), dir_(std::move(dir)) {}
    void Perform(Session& session) override;

  private:
    FakeRegister& reg_;
    std::string dir_;
};

class UtilityFixture {
  public:
    UtilityFixture();
    ~UtilityFixture();

    /// Writes the built-in command files (and keyatbu.cmx) into the program directory.
    void WriteCommandFiles();
    /// Releases a held register and waits for the worker to end.
    void ReleaseRegister();

    TempDir dir;
    RecordingOutput output;
    Session session;
    Settings& s = session.settings;
    FakeRegister reg;
    ScriptedDialogs dialogs;
    UtilityContext context;
};

}  // namespace kaskom::test
