// The register search on real ports: SerialPort over pseudo-terminals and absent devices.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/recording_output.h"
#include "core/session.h"
#include "jobs/command_file_rewrite.h"
#include "pty_register.h"
#include "serial/register_search.h"
#include "serial/serial_port.h"
#include "support/current_directory.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

using test::CurrentDirectory;

// A serial job for terminal 000001 on port 1; FindsARegisterOnAPseudoTerminal expects its port
// field rewritten to 3.
constexpr const char* kSerialJob = "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n";
// A job that names network addresses; the search leaves it as it is.
constexpr const char* kNetworkJob = "10.0.0.1,10.0.0.2,era\r\n/20-00/D6/;P_TAX\r\n";

/// Points every COM port but `except` at a device that does not exist, and restores the
/// environment afterwards.
class AbsentPorts {
  public:
    // Ports 1 to 99 are overwritten; the default of 0 spares none, because the loop starts at 1.
    explicit AbsentPorts(unsigned except = 0) {
        for (unsigned n = 1; n <= 99; ++n) {
            if (n == except) continue;
            const std::string name = "KASKOM_COM" + std::to_string(n);
            // The earlier value is kept so the destructor can restore it.
            if (const char* old = ::getenv(name.c_str())) saved_[n] = old;
            ::setenv(name.c_str(), ("/nonexistent/kaskom-com" + std::to_string(n)).c_str(), 1);
            // set_ marks which variables were changed, so the destructor leaves the spared port
            // alone; Pty manages that one.
            set_[n] = true;
        }
    }
    ~AbsentPorts() {
        for (unsigned n = 1; n <= 99; ++n) {
            if (!set_[n]) continue;
            const std::string name = "KASKOM_COM" + std::to_string(n);
            if (saved_[n].empty()) {
                ::unsetenv(name.c_str());
            } else {
                ::setenv(name.c_str(), saved_[n].c_str(), 1);
            }
        }
    }

  private:
    // Indexed by port number, so index 0 is unused.
    std::string saved_[100];
    bool set_[100] = {};
};

class RegisterSearchPtyTest : public ::testing::Test {
  protected:
    // dir is declared before cwd, so the directory exists before the working directory moves into
    // it.
    RegisterSearchPtyTest() : session(output), cwd(dir.Path()) {
        session.settings.ProgramDir = dir.Prefix();
        session.transfer.writeFoundValues = RewriteFoundValues;
        session.settings.FindMode = true;
    }

    test::TempDir dir;
    RecordingOutput output;
    Session session;
    CurrentDirectory cwd;
};

TEST_F(RegisterSearchPtyTest, NoPortAtAllCostsNoWaitingAndTouchesOnlyFind) {
    AbsentPorts absent;
    dir.Write("job.cmd", kSerialJob);
    const auto start = std::chrono::steady_clock::now();
    // 0 means no register was found, which matches the NE written to find.
    EXPECT_EQ(RunFindMode(session), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(3));  // no enquiry wait
    EXPECT_EQ(dir.Read("find"), "NE\r\n");
    EXPECT_EQ(dir.Read("job.cmd"), kSerialJob);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++entries;
    }
    // Only find and job.cmd are present, so the search wrote nothing else.
    EXPECT_EQ(entries, 2u);
}

TEST_F(RegisterSearchPtyTest, FindsARegisterOnAPseudoTerminal) {
    AbsentPorts absent(3);
    // The register answers only at 38400 and only for terminal 000001; Pty points KASKOM_COM3 at
    // its terminal side.
    test::PtyRegister reg(3, B38400, "000001", "00AB000102030405060708090A0B0C0D0E0F1011");
    dir.Write("job.cmd", kSerialJob);
    dir.Write("net.cmd", kNetworkJob);
    SerialPort port(session);
    // noPause skips the pauses between tries, so the test does not have to wait them out.
    const LineWait noPause = [](std::chrono::milliseconds) {};

    EXPECT_EQ(RunFindModeOn(session, port, noPause), 99);

    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(reg.Enquiries(), 3);  // 19200 twice, then 38400
    EXPECT_EQ(dir.Read("find"), "ANO\r\n");
    // The status payload's hex digits come out in pairs joined by commas.
    EXPECT_EQ(dir.Read("sts.dat"),
              "00AB,00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,10,11\r\n");
    // The port field becomes 3, and the third field changes to match the speed found.
    EXPECT_EQ(dir.Read("job.cmd"), "000001,3,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
    EXPECT_EQ(dir.Read("net.cmd"), kNetworkJob);
}

}  // namespace
}  // namespace kaskom
