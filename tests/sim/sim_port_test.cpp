// The simulator on a serial device it opens itself (--port), here the slave of a pty whose
// master plays the PC.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "blocks/block_framing.h"
#include "serial/enquiry.h"
#include "sim/register_simulator.h"
#include "sim/sim_link.h"
#include "support/temp_dir.h"

namespace kaskom::sim {
namespace {

/// The next byte from `fd` within `ms`, or -1.
int ReadWithin(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    unsigned char byte = 0;
    // Returns -1 on a timeout, a poll error or a failed read, so the caller cannot tell these
    // apart.
    if (poll(&p, 1, ms) <= 0 || read(fd, &byte, 1) != 1) return -1;
    return byte;
}

TEST(SimPort, ServesADeviceWithItsFraming) {
    // The master end plays the PC; the slave's name from ptsname_r is what the simulator opens
    // through OnPort.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    char name[128];
    ASSERT_EQ(ptsname_r(master, name, sizeof name), 0);

    test::TempDir dir;
    RegisterMemory memory(dir / "register");
    SimLink link = SimLink::OnPort(name, PortFraming{9600, 7, 'E', 2});
    RegisterSimulator simulator(link, memory, 3);
    std::thread serving([&] { simulator.Run(); });

    const std::string enquiry = EnquiryFor("000003");
    ASSERT_EQ(write(master, enquiry.data(), enquiry.size()), static_cast<ssize_t>(enquiry.size()));
    EXPECT_EQ(ReadWithin(master, 2000), kAck);
    // The command packet and the EOT that follows it are written in a single call.
    const std::string command = FramePacket('0', "/30-00/0001/") + std::string(1, kEot);
    ASSERT_EQ(write(master, command.data(), command.size()), static_cast<ssize_t>(command.size()));
    EXPECT_EQ(ReadWithin(master, 2000), kAck);
    // This waits for the simulator to finish serving the command before it is stopped.
    EXPECT_TRUE(simulator.WaitUntilServed(std::chrono::seconds(20)));

    // Stop comes before join so that Run returns and the serving thread can end.
    link.Stop();
    serving.join();
    close(master);
    // Opening a device that does not exist throws instead of returning a link.
    EXPECT_THROW(SimLink::OnPort(dir.Path() / "no-such-port", PortFraming{}), std::runtime_error);
}

}  // namespace
}  // namespace kaskom::sim
