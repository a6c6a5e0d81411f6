// kaskom on network ports: Debian's ser2net between the program and the simulator's
// pseudo-terminal, on 127.0.0.1 with ports chosen at run time.
#include <future>
#include <regex>

#include "ser2net_server.h"
#include "serial_run.h"
#include "support/golden.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;

class NetworkEndToEnd : public SerialRun {
  protected:
    void SetUp() override {
        SerialRun::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(FindSer2net().empty())
            << "ser2net is needed (scripts/install-deps.sh installs it)";
    }

    /// The simulator on its pseudo-terminal and ser2net in front of it.
    void StartServer(const std::vector<std::string>& simulatorOptions = {}) {
        StartRegister(simulatorOptions);
        server_ = std::make_unique<Ser2net>(work_.Path(), ComPath());
        ASSERT_TRUE(server_->Listening()) << "ser2net did not start: " << server_->Log();
    }

    void ExpectSuccess(const ProcessResult& result) {
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput << SimulatorLog() << server_->Log();
        EXPECT_EQ(File("err"), "0");
    }

    std::unique_ptr<Ser2net> server_;
};

class NetworkAccepters : public NetworkEndToEnd,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(NetworkAccepters, PluDownloadAndUploadAreByteExact) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    com1_ = std::string(GetParam()) == "rfc2217" ? server_->Rfc2217Url() : server_->TcpUrl();
    ExpectSuccess(Run({"/20-00/11/;P_PLU"}));
    std::string plu = File("P_PLU.dat");
    ASSERT_EQ(plu, Golden("11.dat"));
    const std::size_t at = plu.find("00001990,00002990,\"ROHLIK");
    ASSERT_NE(at, std::string::npos) << plu.substr(0, 300);
    plu.replace(at, 17, "00002490,00002590");
    Write("P_PLU.dat", plu);
    ExpectSuccess(Run({"/10-00/;P_PLU", "/20-00/11/;P_PLU2"}));
    EXPECT_EQ(File("P_PLU2.dat"), plu);
    EXPECT_EQ(File("P_PLU2.fds"), Golden("11.fds"));
}

INSTANTIATE_TEST_SUITE_P(Ser2net, NetworkAccepters, ::testing::Values("rfc2217", "tcp"));

TEST_F(NetworkEndToEnd, TheHeadersSpeedCodeReachesThePseudoTerminalThroughRfc2217) {
    // The register runs at 9600 baud, ser2net opens its line at 38400.
    ASSERT_NO_FATAL_FAILURE(StartServer({"--speed", "9600"}));
    header_ = "000001,1,5,1,era";  // speed code 5: 9600 baud
    com1_ = server_->Rfc2217Url();
    ExpectSuccess(Run({"/20-00/D6/;P_TAX"}));
    EXPECT_EQ(File("P_TAX.dat"), Golden("D6.dat"));
    // Raw TCP cannot set the line: the register hears bytes at 38400 baud as noise.
    com1_ = server_->TcpUrl();
    const ProcessResult raw = Run({"/20-00/D6/;P_TAX2"});
    EXPECT_NE(raw.exitCode, 0);
    EXPECT_FALSE(Exists("P_TAX2.dat"));
    EXPECT_NE(SimulatorLog().find("at 38400 baud ignored"), std::string::npos) << SimulatorLog();
}

TEST_F(NetworkEndToEnd, AServerStoppedMidTransferEndsLikeADeadLine) {
    ASSERT_NO_FATAL_FAILURE(StartServer({"--pace", "2400"}));
    com1_ = server_->Rfc2217Url();
    ExpectSuccess(Run({"/20-00/11/;P_PLU"}));
    const std::string earlier = File("P_PLU.dat");
    ASSERT_EQ(earlier, Golden("11.dat"));

    // The next download goes through a tap that tells when the register's blocks flow.
    TcpTap tap(server_->Rfc2217Port(), 200);
    com1_ = tap.Url("rfc2217");
    auto run = std::async(std::launch::async, [this] { return Run({"/20-00/11/;P_PLU"}, 120s); });
    ASSERT_TRUE(tap.WaitForServerBytes(60s)) << SimulatorLog();
    server_->Stop();
    const ProcessResult result = run.get();
    // Reads then stay silent and the NAK asking for the block again cannot be written (an
    // ACK when the line went at a block's end).
    EXPECT_EQ(result.exitCode, 9) << result.errorOutput;
    ASSERT_FALSE(LogLines().empty());
    EXPECT_TRUE(
        std::regex_match(Outcome(LogLines().back()), std::regex("09,000001,/20-00/11/;1,000[12]")))
        << LogLines().back();
    EXPECT_EQ(File("P_PLU.dat"), earlier);
}

TEST_F(NetworkEndToEnd, FindTriesNetworkPortsOfTheIniFileAtEachSpeed) {
    ASSERT_NO_FATAL_FAILURE(StartServer({"--speed", "9600"}));
    Write("KASKOM.INI", "zpozdeni=100\r\ncom3 = " + server_->Rfc2217Url() + "\r\n");
    Write("t.cmd", "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
    // Every other port names a missing device, so that the machine's own ports stay out.
    Environment environment;
    for (int n = 1; n <= 99; ++n) {
        if (n != 3) environment.emplace_back("KASKOM_COM" + std::to_string(n), "/nonexistent");
    }
    // The verdict file goes to the current directory.
    const ProcessResult result =
        RunProcess({"/bin/sh", "-c", "cd \"$0\" && exec ./kaskom /find", program_.Path().string()},
                   environment, 120s);
    EXPECT_EQ(result.exitCode, 99) << result.errorOutput << SimulatorLog();
    EXPECT_EQ(File("find"), "ANO\r\n");
    // Found on COM3 at 9600 baud (speed code 5), which only RFC 2217 could set.
    EXPECT_TRUE(File("t.cmd").starts_with("000001,3,5,")) << File("t.cmd");
}

TEST_F(NetworkEndToEnd, FailedConnectionsEndWith92AndNameTheUrl) {
    com1_ = "rfc2217://127.0.0.1:" + std::to_string(FreeTcpPort());
    const ProcessResult refused = Run({"/20-00/D6/;P_TAX"}, 60s, {"/d"});
    EXPECT_EQ(refused.exitCode, 92);
    EXPECT_NE(refused.errorOutput.find("COM1 " + com1_ + ": Connection refused (error 92"),
              std::string::npos)
        << refused.errorOutput;

    // A reserved name that never resolves (without a name server the lookup fails or runs
    // into its own time-out, both 92).
    com1_ = "rfc2217://no-such-host.invalid:2217";
    const ProcessResult unknown = Run({"/20-00/D6/;P_TAX"}, 60s, {"/d"});
    EXPECT_EQ(unknown.exitCode, 92);
    EXPECT_NE(unknown.errorOutput.find("COM1 " + com1_ + ": "), std::string::npos)
        << unknown.errorOutput;

    com1_ = "tcp://user@127.0.0.1:1";  // a name holds nothing but host and port
    const ProcessResult invalid = Run({"/20-00/D6/;P_TAX"}, 60s, {"/d"});
    EXPECT_EQ(invalid.exitCode, 92);
    EXPECT_NE(invalid.errorOutput.find("\"user@127.0.0.1\" is not a host name"), std::string::npos)
        << invalid.errorOutput;

    Write("KASKOM.INI", "zpozdeni=100\r\nkomunikace_modem=1\r\n");
    com1_ = "tcp://127.0.0.1:" + std::to_string(FreeTcpPort());
    const ProcessResult modem = Run({"/20-00/D6/;P_TAX"}, 60s, {"/d"});
    EXPECT_EQ(modem.exitCode, 92);
    EXPECT_NE(modem.errorOutput.find("a network port has no modem"), std::string::npos)
        << modem.errorOutput;
}

}  // namespace
}  // namespace kaskom::test
