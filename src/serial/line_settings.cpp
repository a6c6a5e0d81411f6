/*
 * Translates the line settings into a termios structure for a serial device: each setting is
 * looked up in a small table or switch, and any value without a terminal form makes LineTermios
 * return false. LineTermios puts the structure into raw mode, then rebuilds the character size,
 * parity, stop bits and flow-control flags. It sets blocking single-byte reads and applies one
 * speed to both directions.
 */
#include "serial/line_settings.h"

#include <cstdint>
#include <optional>

namespace kaskom {
namespace {

constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;
constexpr std::uint8_t kFlowRtsCts = 0x02;
constexpr std::uint8_t kFlowXonXoff = 0x04;

struct BaudConstant {
    std::uint32_t baud;
    speed_t constant;
};

/// The rates the terminal layer can set; 128000 and 256000 have no constant and are refused.
constexpr BaudConstant kBaudConstants[] = {{300, B300},       {600, B600},      {1200, B1200},
                                           {2400, B2400},     {4800, B4800},    {9600, B9600},
                                           {19200, B19200},   {38400, B38400},  {57600, B57600},
                                           {115200, B115200}, {230400, B230400}};

// A linear search of the table. An unlisted rate such as 128000 gives nothing, and LineTermios
// then refuses the settings.
std::optional<speed_t> BaudConstantOf(std::uint32_t baud) {
    for (const auto& entry : kBaudConstants) {
        if (entry.baud == baud) return entry.constant;
    }
    return std::nullopt;
}

std::optional<tcflag_t> SizeFlagOf(std::uint8_t dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        case 8:
            return CS8;
        default:
            return std::nullopt;
    }
}

// Parity codes: 0 none, 1 odd, 2 even, 3 mark, 4 space. Under CMSPAR, PARODD picks mark rather
// than odd, so code 3 adds PARODD and code 4 leaves it out.
std::optional<tcflag_t> ParityFlagsOf(std::uint8_t parity) {
    switch (parity) {
        case 0:
            return tcflag_t{0};
        case 1:
            return tcflag_t{PARENB | PARODD};
        case 2:
            return tcflag_t{PARENB};
        case 3:
            return tcflag_t{PARENB | CMSPAR | PARODD};  // mark
        case 4:
            return tcflag_t{PARENB | CMSPAR};  // space
        default:
            return std::nullopt;
    }
}

}  // namespace

bool LineTermios(const Settings& s, termios& tio) {
    const auto speed = BaudConstantOf(s.BaudRate);
    const auto size = SizeFlagOf(s.DataBits);
    const auto parity = ParityFlagsOf(s.Parity);
    // Everything is checked before `tio` is touched, so a refused setting returns with `tio`
    // unchanged.
    if (!speed || !size || !parity || s.StopBits > 2) return false;
    ::cfmakeraw(&tio);
    // These bits may survive from whatever `tio` held before. They are cleared so that only the
    // requested size, parity, stop bits and flow control remain.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL makes the device ignore the modem lines, so opening and reading do not wait for
    // carrier. CREAD turns the receiver on.
    tio.c_cflag |= CREAD | CLOCAL | *size | *parity;
    if (s.StopBits != 0) tio.c_cflag |= CSTOPB;  // one and a half stop bits become two
    if (s.NoDtr) tio.c_cflag &= ~HUPCL;          // closing must not drop DTR either
    // The DTR/DSR handshake (bit 0) has no terminal form: DTR is simply held on.
    if (s.FlowControl & kFlowRtsCts) tio.c_cflag |= CRTSCTS;
    // IXANY is also cleared, so with software flow control only an XON byte resumes output.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (s.FlowControl & kFlowXonXoff) tio.c_iflag |= IXON | IXOFF;
    // Input parity checking is enabled in every case; with parity code 0, PARENB is off and there
    // is nothing to check.
    tio.c_iflag |= INPCK;
    tio.c_cc[VSTART] = kXon;
    tio.c_cc[VSTOP] = kXoff;
    // A read blocks until at least one byte has arrived, with no inter-byte timer.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    // Input and output get the same speed. A failure of either call returns false after `tio` has
    // already been changed.
    return ::cfsetispeed(&tio, *speed) == 0 && ::cfsetospeed(&tio, *speed) == 0;
}

}  // namespace kaskom
