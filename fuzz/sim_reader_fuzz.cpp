// What the simulator reads from the PC: the input goes to a simulated register on a pty,
// served by its thread in this process, as a PC would send it (raw, at the line's 38400
// baud); whatever the register answers is drained. The register works through the bytes
// while later inputs arrive, so a finding is reproduced with the inputs before it (the
// corpus) rather than with the single input libFuzzer saves.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "fuzz_support.h"
#include "sim/simulator_thread.h"

namespace {

struct Line {
    Line() : sim({.memoryDir = kaskom::fuzz::ProgramDirectory() / "register"}) {
        fd = ::open(sim.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) std::abort();
        termios tio{};
        if (::tcgetattr(fd, &tio) != 0) std::abort();
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B38400);
        ::cfsetospeed(&tio, B38400);
        if (::tcsetattr(fd, TCSANOW, &tio) != 0) std::abort();
    }
    ~Line() { ::close(fd); }

    void Drain() const {
        std::array<char, 4096> answer;
        while (::read(fd, answer.data(), answer.size()) > 0) {
        }
    }

    kaskom::sim::SimulatorThread sim;
    int fd = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Line line;
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::write(line.fd, data + sent, size - sent);
        if (n <= 0) {
            line.Drain();  // the register's answers fill the line before our bytes can go
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            continue;
        }
        sent += static_cast<std::size_t>(n);
    }
    line.Drain();
    return 0;
}
