#include "serial/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/session.h"
#include "core/text_format.h"
#include "serial/line_settings.h"
#include "serial/modem.h"
#include "serial/network_address.h"
#include "serial/network_port.h"
#include "serial/port_names.h"

namespace kaskom {
namespace {

using Clock = std::chrono::steady_clock;

// FlushInput drains at most this many bytes without a modem, or kFlushBytesWithModem with one, and
// stops early at the first silence.
constexpr std::size_t kFlushBytes = 9;
constexpr std::size_t kFlushBytesWithModem = 512;
constexpr std::uint32_t kFlushReadMs = 1;
constexpr std::uint32_t kAfterFlushReadMs = 1000;
// Pause after DTR is raised on opening and before any dialing.
constexpr auto kDtrSettlingOnOpen = std::chrono::milliseconds(10);
/// How long a serial device server may take to answer the settings of the line.
constexpr std::uint32_t kNetworkAnswerMs = 3000;

// Keeps the divisions in the time-out tables away from zero: a BaudRate of 0 counts as 1, giving
// 19200 ms per byte.
std::uint32_t SafeBaud(std::uint32_t baudRate) {
    return std::max<std::uint32_t>(baudRate, 1);
}

}  // namespace

// Fields in declaration order: ReadInterval 4000, ReadMultiplier 0, ReadConstant 1000,
// WriteMultiplier 19200/baud, WriteConstant 100. At 9600 baud a 10-byte write gets 100 + 2 * 10 =
// 120 ms; from 38400 baud the integer division makes the per-byte term 0.
PortTimeouts OpeningTimeouts(std::uint32_t baudRate) {
    return {4000, 0, 1000, 19200 / SafeBaud(baudRate), 100};
}

// ReadConstant is `ms`, ReadMultiplier is 19200/baud, WriteMultiplier is 57600/baud and
// WriteConstant is 10. At 9600 baud, ReadTimeouts(1000) gives reads 1000 + 2 ms and writes 10 + 6
// ms per byte.
PortTimeouts ReadTimeouts(std::uint32_t ms, std::uint32_t baudRate) {
    return {1000, 19200 / SafeBaud(baudRate), ms, 57600 / SafeBaud(baudRate), 10};
}

const StopRequest& SerialPort::Stop() const {
    return session_.transfer.runner.Stop();
}

// Deduplicates by the resolved device path, so a symlink and its target yield only the first port
// number. Network URLs are compared as written, and a path that cannot be resolved falls back to
// its raw string.
std::vector<std::uint32_t> SerialPort::SearchedPortNumbers() {
    std::vector<std::uint32_t> numbers;
    std::set<std::string> devices;
    for (const ResolvedPort& port : KnownPorts(MachinePortTable(session_.settings))) {
        std::error_code error;
        const auto real = IsNetworkDevice(port.device)
                              ? std::filesystem::path()
                              : std::filesystem::weakly_canonical(port.device, error);
        if (devices.insert(error || real.empty() ? port.device : real.string()).second) {
            numbers.push_back(port.number);
        }
    }
    return numbers;
}

// hangUpWait_ is declared after wait_, so it copies the caller's wait before wait_ is defaulted.
// Without a given wait, the hang-up therefore sleeps its pauses out, while the other waits use the
// stoppable one.
SerialPort::SerialPort(Session& session, LineWait wait)
    : session_(session), wait_(std::move(wait)), hangUpWait_(wait_ ? wait_ : SleepingWait()) {
    if (!wait_) wait_ = StoppableWait(session.transfer.runner.Stop());
}

SerialPort::~SerialPort() {
    CloseQuietly();
}

// Uses the quiet hang-up with hangUpWait_ and a graceful Release, so nothing raises during error
// handling.
void SerialPort::CloseQuietly() noexcept {
    if (!PortOpen()) return;
    if (session_.settings.ModemUse != 0 && session_.settings.HangUpRequested != 0) {
        HangUpModemQuietly(*this, hangUpWait_);
    }
    Release();
}

// devicePath_ and switchedOffBy_ are set before any failure, so a caller can name the port even
// when the open fails.
bool SerialPort::OpenPort() {
    if (PortOpen()) return true;
    const ResolvedPort resolved =
        ResolvePort(MachinePortTable(session_.settings), session_.settings.PortNumber);
    const std::string& path = resolved.device;
    devicePath_ = path;
    switchedOffBy_ = resolved.switchedOffBy;
    openProblem_.clear();
    if (path.empty()) {
        errno = ENODEV;
        return false;
    }
    if (!(IsNetworkDevice(path) ? ConnectNetwork(path) : OpenDevice(path))) return false;
    // For example, "COM2 /dev/ttyUSB0" while the port is open. Release clears it.
    session_.linkSubject = Sprintf("COM%u %s", session_.settings.PortNumber, path.c_str());
    session_.output.PortOpenChanged(true);
    // Drops bytes buffered from an earlier open. TakeLineErrors resets the baseline so later masks
    // show only errors counted since this open.
    inputPos_ = inputEnd_ = 0;
    TakeLineErrors();
    timeouts_ = OpeningTimeouts(session_.settings.BaudRate);
    // A failed settings step is a stop when the job is stopping; otherwise it returns false with
    // the errno saved before the cleanup.
    if (!ApplyLineSettings()) {
        const int error = errno;
        const bool stopped = network_ && network_->Stopped();
        if (network_ && openProblem_.empty()) openProblem_ = network_->Problem();
        // A server that did not take the settings is left at once, however it behaves.
        Release(Ending::Abrupt);
        if (stopped) Stop().Raise();
        errno = error;
        return false;
    }
    if (!session_.settings.NoDtr) SetDtr();
    wait_(kDtrSettlingOnOpen);
    // The modem is not dialed when HangUpCommandRun is set. A failed dial raises kErrModem place 1
    // rather than returning false.
    if (session_.settings.ModemUse != 0 && !session_.settings.HangUpCommandRun) {
        const bool connected = DialModem(session_, *this, wait_);
        if (session_.settings.WindowShown) {
            session_.output.PrintStatus(
                connected ? "Spojení je navázáno.\r" : "Spojení se nepodařilo navázat.\r", false);
        }
        if (!connected) RaiseError(kErrModem, 1);
    }
    return true;
}

// O_NONBLOCK keeps the open from waiting on the line, and every later read and write goes through
// poll waits.
bool SerialPort::OpenDevice(const std::string& path) {
    FileDescriptor device = OpenFile(path, O_RDWR | O_NONBLOCK, OpenTarget::TerminalDevice);
    if (!device) return false;
    // Exclusive: a second process gets EBUSY from the open (TIOCEXCL) or from the lock. A
    // process with the rights to ignore TIOCEXCL (root) sees another program's mark through
    // TIOCGEXCL and refuses the port all the same.
    int heldByOther = 0;
    if (::ioctl(device.Get(), TIOCGEXCL, &heldByOther) == 0 && heldByOther != 0) {
        errno = EBUSY;
        return false;
    }
    if (::ioctl(device.Get(), TIOCEXCL) != 0 || ::flock(device.Get(), LOCK_EX | LOCK_NB) != 0) {
        // flock's EWOULDBLOCK is reported as EBUSY, the same as a TIOCEXCL refusal, so callers see
        // one busy error.
        if (errno == EWOULDBLOCK) errno = EBUSY;
        return false;
    }
    device_ = std::move(device);
    markedExclusive_ = true;
    ::tcflush(Fd(), TCIOFLUSH);
    return true;
}

// Unlike CloseQuietly, the hang-up here uses the stoppable wait_ and may raise, and a network port
// ends through CloseNetwork, which can raise 9/4.
void SerialPort::ClosePort() {
    if (!PortOpen()) return;
    if (session_.settings.ModemUse != 0 && session_.settings.HangUpRequested != 0) {
        HangUpModem(*this, wait_);
    }
    if (network_) return CloseNetwork();
    Release();
}

// errno is saved and restored, so the error of a failed operation survives the close that follows
// it.
void SerialPort::Release(Ending ending) noexcept {
    if (!PortOpen()) return;
    const int error = errno;
    if (network_) {
        if (ending == Ending::Graceful) EndConnection();
        network_.reset();
    } else {
        if (!session_.settings.NoDtr) ClearDtr();
        // Only the input is purged: what was written last (the closing EOT, "ath") must still
        // reach the far side, which the device sends on after the close.
        ::tcflush(Fd(), TCIFLUSH);
        // Our own exclusive mark would otherwise outlive us on a pty; another's is never
        // touched.
        if (markedExclusive_) ::ioctl(Fd(), TIOCNXCL);
        markedExclusive_ = false;
        device_.Close();
    }
    session_.linkSubject.clear();
    inputPos_ = inputEnd_ = 0;
    session_.output.PortOpenChanged(false);
    errno = error;
}

// A network port sends the settings to the server and allows it kNetworkAnswerMs to answer.
bool SerialPort::ApplyLineSettings() {
    if (network_) {
        return network_->ApplyLineSettings(
            session_.settings, Clock::now() + std::chrono::milliseconds(kNetworkAnswerMs));
    }
    termios tio{};
    if (Fd() < 0 || ::tcgetattr(Fd(), &tio) != 0) return false;
    if (!LineTermios(session_.settings, tio)) {
        errno = EINVAL;
        return false;
    }
    // The wanted speed is taken from tio before tcsetattr and compared after a fresh tcgetattr.
    // For example, a request for 9600 on a device still running at 38400 fails with EINVAL.
    const speed_t speed = ::cfgetospeed(&tio);
    // tcsetattr reports success when any part was taken and EINVAL when none was (a
    // pseudo-terminal keeps 8 bits without parity whatever it is asked); what decides is
    // whether the device runs at the wanted speed.
    if (::tcsetattr(Fd(), TCSANOW, &tio) != 0 && errno != EINVAL) return false;
    termios applied{};
    if (::tcgetattr(Fd(), &applied) != 0) return false;
    if (::cfgetospeed(&applied) != speed) {
        errno = EINVAL;
        return false;
    }
    return true;
}

// A count of 1 clears CSTOPB and any other count sets two stop bits. Failures are ignored.
void SerialPort::SetStopBits(int count) {
    if (network_) return network_->SetStopBits(count);
    termios tio{};
    if (Fd() < 0 || ::tcgetattr(Fd(), &tio) != 0) return;
    if (count == 1) {
        tio.c_cflag &= ~CSTOPB;
    } else {
        tio.c_cflag |= CSTOPB;
    }
    ::tcsetattr(Fd(), TCSANOW, &tio);
}

void SerialPort::SetReadTimeout(std::uint32_t ms) {
    timeouts_ = ReadTimeouts(ms, session_.settings.BaudRate);
}

// The bytes are traced before the open check, so an attempted write to a closed port still appears
// in the trace.
bool SerialPort::WriteBytes(std::span<const std::uint8_t> bytes) {
    writeTimedOut_ = false;
    if (session_.settings.RawDebug) Trace(bytes);
    if (!PortOpen()) {
        errno = EBADF;
        return false;
    }
    const auto budget = std::chrono::milliseconds(timeouts_.WriteConstant) +
                        std::chrono::milliseconds(timeouts_.WriteMultiplier) * bytes.size();
    const auto deadline = Clock::now() + budget;
    std::size_t done = 0;
    // A network write handles the whole span against the deadline, so done is set to the full size
    // and the local loop below is skipped.
    bool failed = network_ && !network_->Write(bytes, deadline, writeTimedOut_);
    if (network_) {
        if (network_->Stopped()) Stop().Raise();
        done = bytes.size();
    }
    // Partial writes resume at done and EINTR retries. EAGAIN waits for POLLOUT until the shared
    // deadline, and a zero result means the deadline passed.
    while (done < bytes.size() && !failed) {
        const ssize_t n = ::write(Fd(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            const short ready = Stop().WaitReady(Fd(), POLLOUT, deadline);
            if (ready == 0) {
                writeTimedOut_ = true;
                failed = true;
            } else if (ready & (POLLERR | POLLHUP | POLLNVAL)) {
                failed = true;
            }
        } else {
            failed = true;
        }
    }
    if (!failed) return true;
    // Line errors counted during the failed write are shown when asked for. For example, parity
    // plus frame gives 0x04 | 0x08, printed as "<CE-12>".
    const int error = writeTimedOut_ ? ETIMEDOUT : errno;
    const std::uint32_t mask = TakeLineErrors();
    if (mask != 0 && session_.settings.ShowLineErrors) {
        session_.output.PrintStatus(Sprintf("<CE-%u>", mask), false);
    }
    errno = error;
    return false;
}

// One deadline covers each refill: ReadConstant plus a single ReadMultiplier, not a per-byte
// allowance for the whole buffer. After ReadTimeouts(1000) at 9600 baud, that is 1002 ms.
bool SerialPort::FillInput() {
    const auto budget = std::chrono::milliseconds(timeouts_.ReadConstant) +
                        std::chrono::milliseconds(timeouts_.ReadMultiplier);
    const auto deadline = Clock::now() + budget;
    if (network_) {
        inputPos_ = 0;
        inputEnd_ = network_->Read(input_, deadline);
        if (network_->Stopped()) Stop().Raise();
        return inputEnd_ > 0;
    }
    for (;;) {
        const short ready = Stop().WaitReady(Fd(), POLLIN, deadline);
        if (ready == 0) return false;
        // A zero result and any error other than EINTR or EAGAIN fall through to the pause below.
        const ssize_t n = ::read(Fd(), input_.data(), input_.size());
        if (n > 0) {
            inputPos_ = 0;
            inputEnd_ = static_cast<std::size_t>(n);
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A line that went dead (the far end of a pseudo-terminal closed) reports at once
        // and keeps doing so; the read still takes its whole time-out, as silence would.
        const auto now = Clock::now();
        if (deadline > now) {
            Stop().Pause(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
        }
        return false;
    }
}

// Returns nothing when the port is closed or the refill timed out. Each byte is traced as it is
// handed out, not when the buffer is filled.
std::optional<std::uint8_t> SerialPort::ReadByte() {
    if (!PortOpen()) return std::nullopt;
    if (inputPos_ >= inputEnd_ && !FillInput()) return std::nullopt;
    const std::uint8_t byte = input_[inputPos_++];
    if (session_.settings.RawDebug) Trace({&byte, 1});
    return byte;
}

// The 1 ms read constant makes the drain end at the first gap in the incoming bytes. Afterwards
// the read time-out is left at 1000 ms, not at its earlier value.
void SerialPort::FlushInput() {
    SetReadTimeout(kFlushReadMs);
    const std::size_t limit = session_.settings.ModemUse != 0 ? kFlushBytesWithModem : kFlushBytes;
    for (std::size_t i = 0; i < limit && ReadByte().has_value(); ++i) {
    }
    SetReadTimeout(kAfterFlushReadMs);
}

// ioctl failures, such as on a pseudo-terminal, are ignored.
void SerialPort::SetDtr() {
    if (network_) return network_->SetControl(com_control::kDtrOn);
    int bits = TIOCM_DTR;
    if (Fd() >= 0) ::ioctl(Fd(), TIOCMBIS, &bits);
}

void SerialPort::ClearDtr() {
    if (network_) return network_->SetControl(com_control::kDtrOff);
    int bits = TIOCM_DTR;
    if (Fd() >= 0) ::ioctl(Fd(), TIOCMBIC, &bits);
}

// Maps the TIOCM line bits onto the kModem bits. It returns nothing when there is no descriptor or
// the query fails.
std::optional<std::uint32_t> SerialPort::ModemStatus() {
    int lines = 0;
    if (Fd() < 0 || ::ioctl(Fd(), TIOCMGET, &lines) != 0) return std::nullopt;
    std::uint32_t status = 0;
    if (lines & TIOCM_CTS) status |= kModemCts;
    if (lines & TIOCM_DSR) status |= kModemDsr;
    if (lines & TIOCM_RNG) status |= kModemRi;
    if (lines & TIOCM_CAR) status |= kModemRlsd;
    return status;
}

// The kernel counters are cumulative, so each one that changed since the saved copy sets its bit.
// For example, a parity count moving from 3 to 5 gives 0x04. The new counts become the baseline
// for the next call.
std::uint32_t SerialPort::TakeLineErrors() {
    serial_icounter_struct counts{};
    if (Fd() < 0 || ::ioctl(Fd(), TIOCGICOUNT, &counts) != 0) return 0;
    const std::array<std::uint32_t, 5> now = {
        static_cast<std::uint32_t>(counts.buf_overrun), static_cast<std::uint32_t>(counts.overrun),
        static_cast<std::uint32_t>(counts.parity), static_cast<std::uint32_t>(counts.frame),
        static_cast<std::uint32_t>(counts.brk)};
    constexpr std::array<std::uint32_t, 5> bits = {kLineErrorRxOverflow, kLineErrorOverrun,
                                                   kLineErrorParity, kLineErrorFrame,
                                                   kLineErrorBreak};
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] != errorCounts_[i]) mask |= bits[i];
    }
    errorCounts_ = now;
    return mask;
}

// Opened with 'w', so an earlier "rsdata" is replaced.
void SerialPort::StartRawTrace() {
    rawTrace_ = OpenProgramFile(session_, "rsdata", 'w');
}

void SerialPort::StopRawTrace() {
    rawTrace_.Close();
}

// Moving the file out lets its destructor end the trace without the Close call that could raise.
void SerialPort::AbandonRawTrace() noexcept {
    ProgramFile dropped = std::move(rawTrace_);  // its destructor flushes what it can
}

// Bytes are copied only while a trace file is open.
void SerialPort::Trace(std::span<const std::uint8_t> bytes) {
    if (!rawTrace_) return;
    rawTrace_.Write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace kaskom
