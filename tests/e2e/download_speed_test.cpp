// The PC side adds no time of its own to a transfer: a 500-item PLU download from a register
// that sends at the pace of 38400 baud takes the wire time of its bytes plus the prescribed
// waits (DTR settling, the pause before reading), within 3 %.
#include <cstdio>

#include "core/text_format.h"
#include "serial_run.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;

constexpr int kItems = 500;
constexpr double kBaud = 38400.0;
constexpr double kBitsPerByte = 10.0;
/// Waits the PC must make before and while reading: 10 ms after opening the port, 100 ms
/// before the session, the flush before the enquiry (1 ms).
constexpr double kPrescribedMs = 111.0;
/// Bytes the register sends besides its blocks: ACK, ACK, ENQ and the closing EOT.
constexpr std::size_t kControlBytes = 4;

using DownloadSpeed = SerialRun;

TEST_F(DownloadSpeed, FiveHundredPluItemsTakeWireTimePlusPrescribedWaits) {
    StartRegister();  // writes the sample memory
    StopRegister();
    FillPluFile(kItems);

    // An unpaced run with the debug switch keeps work01.tmp: the bytes the register sends.
    StartRegister();
    ASSERT_EQ(Run({"/20-00/11/;P_PLU"}, 60s, {"/d"}).exitCode, 0) << SimulatorLog();
    const std::size_t registerBytes = File("work01.tmp").size() + kControlBytes;
    StopRegister();

    StartRegister({"--pace", "38400"});
    const ProcessResult paced = Run({"/20-00/11/;P_PLU"}, 120s);
    ASSERT_EQ(paced.exitCode, 0) << paced.errorOutput << SimulatorLog();
    std::size_t items = 0;
    for (const char c : File("P_PLU.dat")) items += c == '\n';
    EXPECT_EQ(items, static_cast<std::size_t>(kItems));

    const double wireMs = registerBytes * kBitsPerByte * 1000.0 / kBaud;
    const double allowedMs = wireMs * 1.03 + kPrescribedMs;
    const double tookMs = static_cast<double>(paced.elapsed.count());
    std::printf(
        "500 PLU items: %zu bytes from the register, wire time %.0f ms, run %.0f ms "
        "(%.2f %% over wire time plus %.0f ms of prescribed waits)\n",
        registerBytes, wireMs, tookMs, (tookMs - kPrescribedMs - wireMs) * 100.0 / wireMs,
        kPrescribedMs);
    EXPECT_LE(tookMs, allowedMs);
}

}  // namespace
}  // namespace kaskom::test
