// What a systemd timer's run leaves in the journal when it fails: the failure line that a
// terminal shows, naming the port and its device or network address, the reason and what
// to do, at the priority "error". systemd names the journal's stream in JOURNAL_STREAM
// ("DEVICE:INODE" of the service's standard error); here a file stands in for the journal's
// socket, named the same way, and the run is the unit's: "kaskom ... /mess -- NAME".
#include <gtest/gtest.h>

#include <string>

#include "ser2net_server.h"
#include "serial_run.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;

class JournalEndToEnd : public SerialRun {
  protected:
    /// Runs "t.cmd" (one download) as the service does, standard error in the journal file
    /// (or, `journal` false, in a plain file); returns what was written there.
    std::string RunAsService(const std::string& device, bool journal = true) {
        Write("t.cmd", header_ + "\r\n/20-00/D6/;P_TAX\r\n");
        const std::string script =
            "cd \"$0\" && exec 2>journal.txt && " +
            std::string(journal ? "export JOURNAL_STREAM=$(stat -c %d:%i journal.txt) && " : "") +
            "exec ./kaskom --directory=. /mess -- t";
        const ProcessResult result = RunProcess({"/bin/sh", "-c", script, program_.Path().string()},
                                                {{"KASKOM_COM1", device}}, 60s);
        exitCode = result.exitCode;
        return File("journal.txt");
    }

    int exitCode = -1;
};

TEST_F(JournalEndToEnd, MissingDeviceNamesPortDeviceAndWhatToDo) {
    const std::string device = (work_ / "ttyUSB9").string();
    const std::string journal = RunAsService(device);
    EXPECT_EQ(exitCode, 92) << journal;
    EXPECT_NE(journal.find("kaskom: Chyba 92, 1, LastError 2. Chyba otevreni COMu\n"),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("<3>kaskom: COM1 " + device +
                           ": No such file or directory (error 92, place 1: Chyba otevreni "
                           "COMu); the device is not there: plug the adapter in"),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("; command /20-00/D6/;P_TAX of t\n"), std::string::npos) << journal;

    // A plain file or pipe gets what it always got: the message of /mess, no more.
    const std::string plain = RunAsService(device, false);
    EXPECT_EQ(plain, "kaskom: Chyba 92, 1, LastError 2. Chyba otevreni COMu\n");
}

TEST_F(JournalEndToEnd, RefusedNetworkPortNamesPortAndAddress) {
    const std::string url = "rfc2217://127.0.0.1:" + std::to_string(FreeTcpPort());
    const std::string journal = RunAsService(url);
    EXPECT_EQ(exitCode, 92) << journal;
    EXPECT_NE(journal.find("<3>kaskom: COM1 " + url +
                           ": Connection refused (error 92, place 1: Chyba otevreni COMu); "
                           "nothing accepts connections at that address"),
              std::string::npos)
        << journal;
}

TEST_F(JournalEndToEnd, SilentRegisterNamesPortAndDevice) {
    ASSERT_NO_FATAL_FAILURE(StartRegister({"--enquiry-fault", "silence:always"}));
    const std::string journal = RunAsService(ComPath());
    EXPECT_EQ(exitCode, 38) << journal << SimulatorLog();
    EXPECT_NE(journal.find("kaskom: Chyba 38, 1, LastError 0. Pokladna se nehlasi\n"),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("<3>kaskom: COM1 " + ComPath() +
                           ": error 38, place 1: Pokladna se nehlasi; the register did not "
                           "answer: check that it is switched on"),
              std::string::npos)
        << journal;
    EXPECT_EQ(File("err"), "2");
}

}  // namespace
}  // namespace kaskom::test
