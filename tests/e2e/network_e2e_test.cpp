// kaskom on network ports: Debian's ser2net (and pyserial's RFC 2217 PortManager) between the
// program and the simulator's pseudo-terminal, on 127.0.0.1 with ports chosen at run time.
#include <unistd.h>

#include <array>
#include <future>
#include <regex>

#include "core/text_format.h"
#include "directory_wait.h"
#include "ser2net_server.h"
#include "serial_run.h"
#include "support/golden.h"
#include "support/sanitizers.h"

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

/// The peak resident memory that /usr/bin/time -v reports, in KiB; -1 when missing.
long PeakKib(const std::string& timeReport) {
    static const std::regex kLine(R"(Maximum resident set size \(kbytes\): (\d+))");
    std::smatch match;
    return std::regex_search(timeReport, match, kLine) ? std::stol(match[1]) : -1;
}

struct FloodCase {
    const char* name;
    std::vector<std::uint8_t> chunk;
    const char* problem;  ///< what the error line says
};

TEST_F(NetworkEndToEnd, AServerThatFloodsTheNegotiationEndsTheRunInTimeWithLittleMemory) {
    ASSERT_EQ(::access("/usr/bin/time", X_OK), 0) << "GNU time is needed (package time)";
    const std::vector<std::uint8_t> nops = [] {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < 4096; ++i) bytes.insert(bytes.end(), {255, 241});  // IAC NOP
        return bytes;
    }();
    const FloodCase cases[] = {
        // A raw port named as rfc2217://: the line's bytes instead of answers.
        {"data", std::vector<std::uint8_t>(8192, 'U'), "the server sends data instead of"},
        // Telnet commands only: nothing to keep, but the deadline must hold all the same.
        {"commands", nops, "the server did not answer the RFC 2217 negotiation in time"},
    };
    // The negotiation's 3 s from the connection, and 1 s on top of them.
    constexpr auto kLimit = 4s;
    Write("t.cmd", header_ + "\r\n/20-00/D6/;P_TAX\r\n");
    const auto measured = [&](const std::string& url) {
        return RunProcess({"/usr/bin/time", "-v", (program_ / "kaskom").string(), "t.cmd", "/d"},
                          {{"KASKOM_COM1", url}}, 60s);
    };
    // The same run against a port that refuses the connection: the program's own memory.
    const ProcessResult refused = measured("rfc2217://127.0.0.1:" + std::to_string(FreeTcpPort()));
    ASSERT_EQ(refused.exitCode, 92) << refused.errorOutput;
    const long baseline = PeakKib(refused.errorOutput);
    ASSERT_GT(baseline, 0) << refused.errorOutput;
    for (const FloodCase& flood : cases) {
        SCOPED_TRACE(flood.name);
        FloodingServer server(flood.chunk);
        const ProcessResult result = measured(server.Url());
        const auto ended = std::chrono::steady_clock::now();
        EXPECT_EQ(result.exitCode, 92) << result.errorOutput;
        EXPECT_LT(ended - server.AcceptedAt(), kLimit);
        EXPECT_GT(server.Sent(), 4096u);  // the server did flood
        EXPECT_NE(result.errorOutput.find("COM1 " + server.Url() + ": " + flood.problem),
                  std::string::npos)
            << result.errorOutput;
        const long peak = PeakKib(result.errorOutput);
        // Whatever the server sends, the run holds hardly more than a refused one.
        EXPECT_LT(peak, baseline + 4 * 1024) << result.errorOutput;
        // AddressSanitizer's shadow memory alone makes a sanitized run larger.
        if (!kAddressSanitizer) {
            EXPECT_LT(peak, 32 * 1024) << result.errorOutput;
        }
        EXPECT_FALSE(Exists("P_TAX.dat"));
    }
}

/// Uploads one after another through a server, each a run of its own (its port closes as
/// the run ends), with or without a read-back behind it in the same run: every upload that
/// the log calls done must be in the register's memory.
class UploadsThroughAServer : public NetworkEndToEnd,
                              public ::testing::WithParamInterface<const char*> {
  protected:
    void StartPeer() {
        if (std::string(GetParam()) == "ser2net") {
            ASSERT_NO_FATAL_FAILURE(StartServer());
            com1_ = server_->Rfc2217Url();
            return;
        }
        ASSERT_FALSE(FindPyserial().empty())
            << "python3-serial is needed (scripts/install-deps.sh installs it)";
        StartRegister();
        portManager_ = std::make_unique<PortManagerServer>(work_.Path(), ComPath());
        ASSERT_TRUE(portManager_->Listening()) << portManager_->Log();
        com1_ = portManager_->Rfc2217Url();
    }

    std::string ServerLog() const {
        return (server_ ? server_->Log() : std::string()) +
               (portManager_ ? portManager_->Log() : std::string());
    }

    std::string Memory(std::string_view code) const {
        const auto file = SerialRun::Memory() / (std::string(code) + ".set");
        return std::filesystem::exists(file) ? ReadFile(file) : std::string();
    }

    std::unique_ptr<PortManagerServer> portManager_;
};

TEST_P(UploadsThroughAServer, EveryUploadLoggedAsDoneIsInTheRegistersMemory) {
    ASSERT_NO_FATAL_FAILURE(StartPeer());
    // Two tax tables that differ in the first rate (20 % and 21 %), uploaded in turn.
    const std::string first = Golden("D6.dat");
    std::string second = first;
    const std::size_t rate = second.find("01,01,00200000");
    ASSERT_NE(rate, std::string::npos);
    second.replace(rate, 14, "01,01,00210000");
    const std::array<std::string, 2> tables = {first, second};
    Write("P_TAX.fds", Golden("D6.fds"));
    // What the register's memory holds after each, learnt from an upload that a read-back
    // confirms.
    std::array<std::string, 2> memories;
    for (std::size_t k = 0; k < 2; ++k) {
        Write("P_TAX.dat", tables[k]);
        const ProcessResult result = Run({"/10-00/;P_TAX", "/20-00/D6/;P_BACK"});
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput << ServerLog() << SimulatorLog();
        ASSERT_EQ(File("P_BACK.dat"), tables[k]);
        memories[k] = Memory("D6");
    }
    ASSERT_NE(memories[0], memories[1]);

    constexpr int kUploads = 50;
    for (const bool readBack : {false, true}) {
        for (int i = 0; i < kUploads; ++i) {
            SCOPED_TRACE(Sprintf("upload %d, %s read-back", i, readBack ? "with" : "without"));
            const std::size_t k = static_cast<std::size_t>(i % 2);  // the memory holds the other
            Write("P_TAX.dat", tables[k]);
            const ProcessResult result =
                readBack ? Run({"/10-00/;P_TAX", "/20-00/D6/;P_BACK"}) : Run({"/10-00/;P_TAX"});
            ASSERT_EQ(result.exitCode, 0) << result.errorOutput << ServerLog() << SimulatorLog();
            const std::vector<std::string> log = LogLines();
            ASSERT_GE(log.size(), readBack ? 2u : 1u);
            ASSERT_EQ(Outcome(log[log.size() - (readBack ? 2 : 1)]), "00,000001,/10-00/;1,0000");
            ASSERT_TRUE(AwaitInDirectory(
                SerialRun::Memory(), [&] { return Memory("D6") == memories[k]; }, 10s))
                << "an upload logged 00 is not in the register's memory\n"
                << SimulatorLog();
            if (readBack) {
                ASSERT_EQ(File("P_BACK.dat"), tables[k]);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, UploadsThroughAServer, ::testing::Values("ser2net", "pyserial"));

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
