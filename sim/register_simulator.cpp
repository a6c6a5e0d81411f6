/*
 * Plays a register's side of a serial block protocol over a SimLink. Run waits for an enquiry
 * addressed to this terminal and acknowledges it; Session then reads one command packet, and
 * Dispatch either receives an upload, sends framed blocks, or waits for the closing EOT. Every
 * read goes through Next, which slides a window over incoming bytes to spot an enquiry, and
 * through FollowEot, which tells the PC's lone EOT from the start of a new enquiry. Faults set
 * from other threads sit under mutex_ and are consumed by Take, TakeBlockFault and TakeDeadLine as
 * packets pass. Each session leaves a record and bumps the counters that WaitUntilServed watches.
 */
#include "sim/register_simulator.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

#include "sim/hex_text.h"
#include "sim/sim_framing.h"

namespace kaskom::sim {
namespace {

using std::chrono::milliseconds;

/// Longest wait for the next byte inside a packet.
constexpr milliseconds kByteWait{2000};
/// Longest wait for the command packet after the enquiry was acknowledged.
constexpr milliseconds kCommandWait{10000};
/// A lone EOT is the turnaround; a second one right behind it starts an enquiry.
constexpr milliseconds kEnquiryFollowUp{20};
/// Longest packet the register takes; anything longer is line noise.
constexpr std::size_t kMaxPacket = 4096;
/// Hex digits of records in one data block, as the PC's own uploads hold.
constexpr std::size_t kRecordDigitsPerBlock = 992;
/// The record count of a data block has two digits the PC reads.
constexpr std::size_t kMaxRecordsPerBlock = 255;
// Bytes of stream data per download block; each byte is two hex digits, so a full block carries
// 800 data digits behind its 10-digit prefix.
constexpr std::size_t kStreamBytesPerBlock = 400;
// Payload prefix of header blocks in both directions; HeaderOf reads kHeaderDigitCount digits
// right behind it.
constexpr std::string_view kHeaderMarker = "/HDR1/";

// Turns a wait into the absolute deadline that Next and SimLink::ReadByte take.
Clock::time_point After(Clock::duration wait) {
    return Clock::now() + wait;
}

// A packet framed as STX, digit, 7 payload characters, 2 checksum digits and CR is 12 bytes, and
// substr(2, 7) returns just the payload; packets under 5 bytes give "".
std::string Payload(const std::string& packet) {
    // STX and sequence digit before, checksum and CR behind.
    return packet.size() >= 5 ? packet.substr(2, packet.size() - 5) : std::string();
}

/// The file code between the second and the third "/" of a read command ("/20-00/D6/"
/// gives "D6"); "" unless it is exactly two hex digits.
std::string FileCodeOf(const std::string& command) {
    // For "/20-00/D6/": first is 0, second is 6, third is 9, so the substring starts at 7 and is 2
    // long.
    const std::size_t first = command.find('/');
    const std::size_t second = command.find('/', first == std::string::npos ? 0 : first + 1);
    if (second == std::string::npos) return {};
    const std::size_t third = command.find('/', second + 1);
    // With no third "/", the rest of the command is taken. Upper lets lower-case digits match.
    const std::string code = Upper(command.substr(
        second + 1, third == std::string::npos ? std::string::npos : third - second - 1));
    return IsFileCode(code) ? code : std::string();
}

/// True for a command that reads a register file: its code must name one.
bool ReadsFile(const std::string& command) {
    // The same second characters, '2' and '5', that Dispatch routes to SendBlocks with
    // DownloadBlocks, so only those commands are checked for a file code.
    return command.size() > 1 && (command[1] == '2' || command[1] == '5');
}

// The block ends with two checksum digits and CR, so size() - 2 is the last checksum digit. '0'
// becomes '1' and any other digit becomes '0', which always changes it.
std::string CorruptChecksum(std::string block) {
    // The digits of another sum: still hex, but wrong.
    if (block.size() >= 3) {
        char& digit = block[block.size() - 2];
        digit = digit == '0' ? '1' : '0';
    }
    return block;
}

/// The block with `digits` more "0" payload digits before its (recomputed) checksum.
std::string Overlong(const std::string& block, std::size_t digits) {
    // Block is STX, body, two checksum digits, CR. body keeps the sequence digit and payload, gets
    // the zeros appended, and a checksum computed over the longer body, so the frame stays valid.
    if (block.size() < 4) return block;
    const std::string body = block.substr(1, block.size() - 4) + std::string(digits, '0');
    return std::string(1, kStx) + body + ChecksumDigits(body) + "\r";
}

/// True when the block (digit and payload) is a header block: it starts with the marker.
bool IsHeaderBlock(const std::string& block) {
    // Comparing from offset 1 skips the sequence digit.
    return block.compare(1, kHeaderMarker.size(), kHeaderMarker) == 0;
}

/// The data set a header block (digit and payload) opens, or nothing for another block or
/// a header that is not 178 hex digits naming a file code.
std::optional<DataSet> HeaderOf(const std::string& block) {
    if (!IsHeaderBlock(block)) return std::nullopt;
    // substr yields fewer digits when the block is short; the size check below rejects that.
    const std::string digits = Upper(block.substr(1 + kHeaderMarker.size(), kHeaderDigitCount));
    if (digits.size() != kHeaderDigitCount || !AllHex(digits)) return std::nullopt;
    // A data set with this header and no records or stream yet; its file code comes from the
    // header as DataSet::FileCode reads it.
    DataSet set{digits, {}, {}};
    if (!IsFileCode(set.FileCode())) return std::nullopt;
    return set;
}

/// Adds the data of one uploaded data block (the payload behind the sequence digit) to
/// `set`; false, leaving `set` alone, when the block does not fit the set's header.
bool AddDataBlock(DataSet& set, const std::string& body) {
    // Parses `digits` hex digits starting at `at`; nothing when the body is too short or a
    // character is not hex.
    auto number = [&](std::size_t at, std::size_t digits) -> std::optional<std::size_t> {
        if (body.size() < at + digits) return std::nullopt;
        std::size_t value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            const int d = HexValue(body[i]);
            if (d < 0) return std::nullopt;
            value = value * 16 + static_cast<std::size_t>(d);
        }
        return value;
    };
    // Stream layout, as DownloadBlocks writes it: 4 offset digits, 4 count digits, '0', and a
    // last-block flag, then the data. A count of 0x0190 (400) needs a body of exactly 10 + 800
    // digits. The offset is not read, so data is appended in arrival order.
    if (set.StreamMode()) {
        const std::optional<std::size_t> count = number(4, 4);
        if (!count || body.size() != 10 + *count * 2) return false;
        set.Stream += body.substr(10);
        return true;
    }
    // Record layout: 6 count digits, '0', a last-block flag, then count records of RecordLength()
    // * 2 digits. Record length 16 and count 3 need 8 + 96 = 104 digits. A record length of zero
    // rejects every block.
    const std::size_t recordDigits = std::size_t{set.RecordLength()} * 2;
    const std::optional<std::size_t> count = number(0, 6);
    // All checks come before any push_back, which is why a rejected block leaves `set` untouched.
    if (!count || recordDigits == 0 || body.size() != 8 + *count * recordDigits) return false;
    for (std::size_t r = 0; r < *count; ++r) {
        set.Records.push_back(body.substr(8 + r * recordDigits, recordDigits));
    }
    return true;
}

}  // namespace

// Keeps the terminal's last six decimal digits as text of kTerminalDigits width; Next compares
// each enquiry against this text.
RegisterSimulator::RegisterSimulator(SimLink& link, RegisterMemory& memory, std::uint32_t terminal)
    : link_(link), memory_(memory), address_(DecimalWidth(terminal % 1000000, kTerminalDigits)) {
    // The link calls this whenever it drops bytes sent at another speed. NoteNoise therefore locks
    // like the other shared state.
    link_.SetNoiseListener(
        [this](std::uint32_t pcSpeed, std::size_t bytes) { NoteNoise(pcSpeed, bytes); });
}

// The whole struct is replaced, so any counters still running are overwritten by the new ones.
void RegisterSimulator::SetFaults(const Faults& faults) {
    const std::lock_guard lock(mutex_);
    faults_ = faults;
}

Faults RegisterSimulator::CurrentFaults() const {
    const std::lock_guard lock(mutex_);
    return faults_;
}

std::vector<SessionRecord> RegisterSimulator::Sessions() const {
    const std::lock_guard lock(mutex_);
    return sessions_;
}

bool RegisterSimulator::WaitUntilServed(milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Equal counters mean no session is between BeginSession and EndSession. The predicate is
    // rechecked on every wakeup, and false comes back only on timeout.
    return sessionEnded_.wait_for(lock, timeout, [&] { return sessionsEnded_ == sessionsBegun_; });
}

void RegisterSimulator::BeginSession() {
    const std::lock_guard lock(mutex_);
    ++sessionsBegun_;
}

// Notifies after the lock is released, so woken waiters can take the mutex at once.
void RegisterSimulator::EndSession() {
    {
        const std::lock_guard lock(mutex_);
        ++sessionsEnded_;
    }
    sessionEnded_.notify_all();
}

void RegisterSimulator::SetTrace(std::function<void(std::string_view)> trace) {
    const std::lock_guard lock(mutex_);
    trace_ = std::move(trace);
}

// The callback is copied under the lock and called outside it. A trace that calls Sessions() or
// another locking member would otherwise deadlock on the non-recursive mutex.
void RegisterSimulator::Trace(const std::string& line) {
    std::function<void(std::string_view)> trace;
    {
        const std::lock_guard lock(mutex_);
        trace = trace_;
    }
    if (trace) trace(line);
}

void RegisterSimulator::Record(const std::string& command, bool completed,
                               const std::string& note) {
    // Traced before the lock is taken, because Trace locks the same mutex.
    Trace((command.empty() ? std::string("(no command)") : command) + ": " + note);
    const std::lock_guard lock(mutex_);
    sessions_.push_back({command, completed, note});
}

std::vector<std::uint32_t> RegisterSimulator::IgnoredSpeeds() const {
    const std::lock_guard lock(mutex_);
    return ignoredSpeeds_;
}

void RegisterSimulator::NoteNoise(std::uint32_t pcSpeed, std::size_t bytes) {
    Trace(Formatted("%zu bytes sent at %u baud ignored: not the line speed", bytes, pcSpeed));
    const std::lock_guard lock(mutex_);
    // Only consecutive repeats collapse: chunks at 1200, 1200, 9600, 1200 baud leave 1200, 9600,
    // 1200.
    if (ignoredSpeeds_.empty() || ignoredSpeeds_.back() != pcSpeed) {
        ignoredSpeeds_.push_back(pcSpeed);
    }
}

// The member pointer lets one function serve the enquiry, command and turnaround faults. The copy
// is taken before Fire(), so the answer uses the fault as set, whatever Fire() changes in its own
// state.
std::optional<AnswerFault> RegisterSimulator::Take(AnswerFault Faults::*fault) {
    const std::lock_guard lock(mutex_);
    AnswerFault& f = faults_.*fault;
    const AnswerFault before = f;
    if (!f.Fire()) return std::nullopt;
    return before;
}

// Fires only for the block at faults_.blockIndex while the counter is positive. The counter counts
// down unless it is kAlways, and zero or less means off.
bool RegisterSimulator::TakeBlockFault(int index, int Faults::*counter) {
    const std::lock_guard lock(mutex_);
    int& times = faults_.*counter;
    if (index != faults_.blockIndex || times <= 0) return false;
    if (times != kAlways) --times;
    return true;
}

// std::exchange resets the setting to -1, so the dead line fires at most once per SetFaults.
int RegisterSimulator::TakeDeadLine(int index) {
    const std::lock_guard lock(mutex_);
    if (index != faults_.blockIndex) return -1;
    return std::exchange(faults_.deadAfterBytes, -1);
}

// A pushed-back event is returned first, without waiting on the deadline.
RegisterSimulator::Event RegisterSimulator::Next(Clock::time_point deadline) {
    if (pushedBack_) {
        const Event event = *pushedBack_;
        pushedBack_.reset();
        return event;
    }
    const std::optional<std::uint8_t> byte = link_.ReadByte(deadline);
    if (!byte) return {EventKind::Timeout};
    // The bytes of an enquiry are each still returned as Byte events until the final ENQ completes
    // it. This is why FollowEot must read on after an EOT.
    window_.push_back(static_cast<char>(*byte));
    if (window_.size() > kEnquirySize) window_.erase(0, window_.size() - kEnquirySize);
    // The window must end in ENQ, hold three EOTs at its start and our address digits right behind
    // them; an enquiry for another terminal fails the address comparison.
    if (*byte == kEnq && window_.size() == kEnquirySize &&
        window_.compare(0, 3, std::string(3, kEot)) == 0 &&
        window_.compare(3, kTerminalDigits, address_) == 0) {
        // Cleared so no byte of this enquiry counts toward another one.
        window_.clear();
        return {EventKind::Enquiry};
    }
    return {EventKind::Byte, *byte};
}

// Waits only kEnquiryFollowUp for a second byte; silence means the PC's lone EOT.
RegisterSimulator::AfterEot RegisterSimulator::FollowEot() {
    const Event follow = Next(After(kEnquiryFollowUp));
    if (follow.kind == EventKind::Timeout) return AfterEot::Lone;
    if (follow.kind == EventKind::Byte && follow.byte != kEot) {
        // Any other byte is pushed back, so the caller still sees it on its next Next.
        pushedBack_ = follow;
        return AfterEot::Lone;
    }
    // Two EOTs in a row open an enquiry: let it finish and see whom it addresses.
    for (std::size_t i = 0; follow.kind == EventKind::Byte && i < kEnquirySize; ++i) {
        const Event next = Next(After(kByteWait));
        if (next.kind != EventKind::Byte) {
            return next.kind == EventKind::Enquiry ? AfterEot::Enquiry : AfterEot::Other;
        }
    }
    // Reached when the bytes ran out without completing an enquiry to us, for example one
    // addressed to another terminal.
    return follow.kind == EventKind::Enquiry ? AfterEot::Enquiry : AfterEot::Other;
}

void RegisterSimulator::Send(std::string_view bytes) {
    // The pace is read under the lock but written outside it, so a slow paced write does not block
    // SetFaults or the getters.
    std::uint32_t pace = 0;
    {
        const std::lock_guard lock(mutex_);
        pace = faults_.paceBaud;
    }
    link_.Write(bytes, pace);
}

void RegisterSimulator::Answer(const AnswerFault& fault, char normal) {
    switch (fault.kind) {
        case AnswerKind::Normal:
            Send(std::string(1, normal));
            break;
        case AnswerKind::Nak:
            Send(std::string(1, kNak));
            break;
        // Nothing is sent, so the PC runs into its own timeout.
        case AnswerKind::Silence:
            break;
        case AnswerKind::WrongByte:
            Send(std::string(1, static_cast<char>(fault.wrongByte)));
            break;
    }
}

void RegisterSimulator::Run() {
    bool enquiryWaiting = false;
    while (!link_.Stopped()) {
        // Without a waiting enquiry, bytes are read with no deadline and everything but an enquiry
        // is discarded.
        if (!enquiryWaiting && Next(Clock::time_point::max()).kind != EventKind::Enquiry) {
            continue;
        }
        enquiryWaiting = false;
        // A faulted enquiry never counts as a session, so WaitUntilServed does not wait for it.
        if (const std::optional<AnswerFault> fault = Take(&Faults::enquiry)) {
            Trace("enquiry answered with a fault");
            Answer(*fault, kAck);
            continue;
        }
        // Counted before the ACK: a PC that saw it finds its session begun.
        BeginSession();
        Send(std::string(1, kAck));
        try {
            // Restart means Next already consumed a new enquiry to us mid-session. The flag makes
            // the next pass answer it without reading again.
            enquiryWaiting = Session() == Ending::Restart;
        } catch (const std::exception& error) {
            // A memory file that cannot be written ends the session, not the register.
            Record("", false, std::string("session failed: ") + error.what());
        }
        // Reached after the exception path too, so begun and ended counts stay equal.
        EndSession();
    }
}

// Called right after the STX was read. A timeout between bytes, or a packet past kMaxPacket bytes
// without CR, abandons it.
RegisterSimulator::Ending RegisterSimulator::ReadPacketRest(std::string& packet) {
    packet.assign(1, kStx);
    for (;;) {
        const Event event = Next(After(kByteWait));
        if (event.kind != EventKind::Byte) {
            return event.kind == EventKind::Enquiry ? Ending::Restart : Ending::Abandoned;
        }
        packet.push_back(static_cast<char>(event.byte));
        if (event.byte == kCr) return Ending::Done;
        if (packet.size() > kMaxPacket) return Ending::Abandoned;
    }
}

// Bytes before an STX are skipped. A packet cut off by silence or overlength is dropped, and the
// search goes on for the next STX until the deadline.
RegisterSimulator::Ending RegisterSimulator::AwaitPacket(Clock::time_point deadline,
                                                         std::string& packet) {
    for (;;) {
        const Event event = Next(deadline);
        if (event.kind == EventKind::Timeout) return Ending::Abandoned;
        if (event.kind == EventKind::Enquiry) return Ending::Restart;
        if (event.byte != kStx) continue;
        const Ending ending = ReadPacketRest(packet);
        if (ending == Ending::Restart) return ending;
        if (ending == Ending::Done) return Ending::Done;
    }
}

RegisterSimulator::Ending RegisterSimulator::Session() {
    // One deadline for the whole command phase: NAKed packets and dropped fragments do not extend
    // it.
    const Clock::time_point deadline = After(kCommandWait);
    for (;;) {
        std::string packet;
        const Ending ending = AwaitPacket(deadline, packet);
        if (ending == Ending::Restart) return ending;
        if (ending == Ending::Abandoned) {
            Record("", false, "no command packet");
            return ending;
        }
        if (!FrameOk(packet)) {
            Trace("command packet with a bad checksum: NAK");
            Send(std::string(1, kNak));
            continue;
        }
        // A read command without a valid file code is NAKed like a bad frame, so the PC may resend
        // it.
        if (ReadsFile(Payload(packet)) && FileCodeOf(Payload(packet)).empty()) {
            Trace("command names no register file: NAK");
            Send(std::string(1, kNak));
            continue;
        }
        // Checked only after the frame and file-code checks, so this fault only hits commands that
        // would otherwise be accepted.
        if (const std::optional<AnswerFault> fault = Take(&Faults::command)) {
            Trace("command answered with a fault");
            Answer(*fault, kAck);
            continue;
        }
        Send(std::string(1, kAck));
        // The command is acknowledged before its work starts; every path below ends with a Record.
        return Dispatch(Payload(packet));
    }
}

// "/90-00/" gives digit '9' and sub '0' and goes to FormatBlocks; "/99-00/" goes to StatusBlocks;
// "/92-..." is received like an upload.
RegisterSimulator::Ending RegisterSimulator::Dispatch(const std::string& command) {
    const char digit = command.size() > 1 ? command[1] : ' ';
    const char sub = command.size() > 2 ? command[2] : ' ';
    switch (digit) {
        case '1':
        case '4':
            return ReceiveUpload(command);
        case '2':
        case '5':
            return SendBlocks(command, DownloadBlocks(FileCodeOf(command)));
        case '9':
            if (sub == '0') return SendBlocks(command, FormatBlocks());
            if (sub == '9') return SendBlocks(command, StatusBlocks());
            if (sub == '2') return ReceiveUpload(command);
            return AwaitEot(command);
        default:
            return AwaitEot(command);
    }
}

RegisterSimulator::Ending RegisterSimulator::AwaitLoneEot(const std::string& command,
                                                          const char* silence, bool fixedDeadline) {
    Clock::time_point deadline = After(kPeerTimeout);
    for (;;) {
        const Event event = Next(deadline);
        // Without a fixed deadline every event, noise included, restarts the kPeerTimeout wait.
        if (!fixedDeadline) deadline = After(kPeerTimeout);
        if (event.kind == EventKind::Enquiry) {
            Record(command, false, "interrupted by a new enquiry");
            return Ending::Restart;
        }
        if (event.kind == EventKind::Timeout) {
            Record(command, false, silence);
            return Ending::Abandoned;
        }
        if (event.byte != kEot) continue;
        const AfterEot after = FollowEot();
        if (after == AfterEot::Enquiry) {
            Record(command, false, "interrupted by a new enquiry");
            return Ending::Restart;
        }
        // Other is an enquiry to another terminal or stray bytes; the wait goes on.
        if (after == AfterEot::Lone) return Ending::Done;
    }
}

RegisterSimulator::Ending RegisterSimulator::AwaitEot(const std::string& command) {
    // A fixed deadline, so bytes that are not EOT cannot keep the session open past kPeerTimeout.
    const Ending ending = AwaitLoneEot(command, "no EOT after the command", true);
    if (ending == Ending::Done) Record(command, true, "command done");
    return ending;
}

bool RegisterSimulator::SendBlock(int index, const std::string& block) {
    // Fault order for one block: the dead line, then withholding, then a noise prefix, then a bad
    // checksum or else overlong. Only a dead line returns false.
    const int deadAfter = TakeDeadLine(index);
    std::string garbage;
    {
        const std::lock_guard lock(mutex_);
        garbage = faults_.garbage;
    }
    if (TakeBlockFault(index, &Faults::silentBlockTimes)) {
        Trace(Formatted("block %d withheld", index));
        // Returns true so SendBlocks keeps waiting for the PC's NAK, or for its timeout.
        return true;
    }
    if (deadAfter >= 0) {
        Trace(Formatted("line dead after %d bytes of block %d", deadAfter, index));
        // substr stops at the block's end when deadAfter exceeds its length.
        Send(block.substr(0, static_cast<std::size_t>(deadAfter)));
        return false;
    }
    std::string bytes;
    if (TakeBlockFault(index, &Faults::garbageTimes)) {
        Trace(Formatted("noise before block %d", index));
        bytes = garbage;
    }
    std::size_t overlongDigits = 0;
    {
        const std::lock_guard lock(mutex_);
        overlongDigits = faults_.overlongDigits;
    }
    // A bad checksum and overlong never hit the same send; while the checksum fault fires, the
    // overlong counter is not consumed.
    if (TakeBlockFault(index, &Faults::badChecksumTimes)) {
        Trace(Formatted("block %d sent with a bad checksum", index));
        bytes += CorruptChecksum(block);
    } else if (TakeBlockFault(index, &Faults::overlongTimes)) {
        Trace(Formatted("block %d sent over-long", index));
        bytes += Overlong(block, overlongDigits);
    } else {
        bytes += block;
    }
    Send(bytes);
    return true;
}

RegisterSimulator::Ending RegisterSimulator::AwaitTurnaround(const std::string& command) {
    // The PC hands over the line with EOT and waits for ENQ.
    for (;;) {
        // After each faulted answer the loop waits for the PC to repeat its EOT.
        const Ending ending = AwaitLoneEot(command, "no turnaround EOT", false);
        if (ending != Ending::Done) return ending;
        if (const std::optional<AnswerFault> fault = Take(&Faults::turnaround)) {
            Trace("turnaround answered with a fault");
            Answer(*fault, kEnq);
            continue;
        }
        Send(std::string(1, kEnq));
        return Ending::Done;
    }
}

RegisterSimulator::Ending RegisterSimulator::SendBlocks(const std::string& command,
                                                        const std::vector<std::string>& blocks) {
    // Each ACK from the PC asks for the next block, and the ACK after the last block gets EOT.
    // With two blocks: ACK sends block 0, ACK sends block 1, ACK sends EOT, recorded as "sent 2
    // blocks".
    if (const Ending ending = AwaitTurnaround(command); ending != Ending::Done) return ending;

    int next = 0;
    int last = -1;
    for (;;) {
        // kPeerTimeout restarts with every event received; a last of -1 in the note means no block
        // went out.
        const Event event = Next(After(kPeerTimeout));
        if (event.kind == EventKind::Enquiry) {
            Record(command, false, "interrupted by a new enquiry");
            return Ending::Restart;
        }
        if (event.kind == EventKind::Timeout) {
            Record(command, false, Formatted("PC silent after block %d", last));
            return Ending::Abandoned;
        }
        // An EOT before any block means the PC repeated its turnaround, and it gets ENQ again
        // without the turnaround fault.
        if (event.byte == kEot && last < 0) {
            const AfterEot after = FollowEot();
            if (after == AfterEot::Enquiry) return Ending::Restart;
            if (after == AfterEot::Lone) Send(std::string(1, kEnq));  // a repeated turnaround
        } else if (event.byte == kAck) {
            if (next == static_cast<int>(blocks.size())) {
                Send(std::string(1, kEot));
                Record(command, true, Formatted("sent %d blocks", next));
                return Ending::Done;
            }
            last = next++;
            if (!SendBlock(last, blocks[static_cast<std::size_t>(last)])) {
                Record(command, false, "line went dead");
                return Ending::Abandoned;
            }
        } else if (event.byte == kNak && last >= 0) {
            Trace(Formatted("NAK: block %d again", last));
            if (!SendBlock(last, blocks[static_cast<std::size_t>(last)])) {
                Record(command, false, "line went dead");
                return Ending::Abandoned;
            }
        }
    }
}

RegisterSimulator::Ending RegisterSimulator::ReceiveUpload(const std::string& command) {
    // Each entry is the sequence digit and payload of one acknowledged block.
    std::vector<std::string> payloads;
    for (;;) {
        const Event event = Next(After(kPeerTimeout));
        if (event.kind == EventKind::Enquiry) {
            Record(command, false, "interrupted by a new enquiry");
            return Ending::Restart;
        }
        if (event.kind == EventKind::Timeout) {
            Record(command, false, Formatted("PC silent after %zu blocks", payloads.size()));
            return Ending::Abandoned;
        }
        if (event.byte == kEot) {
            const AfterEot after = FollowEot();
            if (after == AfterEot::Enquiry) {
                Record(command, false, "upload dropped: a new enquiry came instead of EOT");
                return Ending::Restart;
            }
            // An enquiry to another terminal or stray bytes after an EOT do not end the upload.
            if (after == AfterEot::Other) continue;
            StoreUpload(command, payloads);
            return Ending::Done;
        }
        if (event.byte != kStx) continue;
        std::string packet;
        const Ending ending = ReadPacketRest(packet);
        if (ending == Ending::Restart) return ending;
        // A cut-off or oversized packet is dropped without NAK; the PC's own timeout has to resend
        // it.
        if (ending == Ending::Abandoned) continue;
        if (!FrameOk(packet)) {
            Trace(Formatted("block %zu with a bad checksum: NAK", payloads.size()));
            Send(std::string(1, kNak));
            continue;
        }
        const int index = static_cast<int>(payloads.size());
        // No answer follows, so the PC sees a dead line and this upload is not stored.
        if (TakeDeadLine(index) >= 0) {
            Record(command, false, Formatted("line went dead at block %d", index));
            return Ending::Abandoned;
        }
        std::optional<AnswerFault> fault;
        {
            const std::lock_guard lock(mutex_);
            // The same check as Take, inline because this fault is also tied to
            // faults_.blockIndex.
            if (index == faults_.blockIndex && faults_.block.Fire()) fault = faults_.block;
        }
        if (fault) {
            Trace(Formatted("block %d answered with a fault", index));
            Answer(*fault, kAck);
            continue;
        }
        // Drops the STX, the two checksum digits and the CR.
        std::string block = packet.substr(1, packet.size() - 4);  // digit and payload
        // Only a first block carrying the marker is checked here. A first block without it is
        // accepted, and the upload is then stored as raw blocks.
        if (payloads.empty() && IsHeaderBlock(block) && !HeaderOf(block)) {
            Trace("header names no register file: NAK");
            Send(std::string(1, kNak));
            continue;
        }
        if (!payloads.empty()) {
            // The header is parsed again from the first payload for each block. Without a valid
            // header, later blocks are accepted unchecked.
            if (std::optional<DataSet> set = HeaderOf(payloads.front());
                set && !AddDataBlock(*set, block.substr(1))) {
                Trace(Formatted("block %d does not fit its header: NAK", index));
                Send(std::string(1, kNak));
                continue;
            }
        }
        Send(std::string(1, kAck));
        // Kept only once acknowledged, so a NAKed or faulted block never reaches StoreUpload.
        payloads.push_back(std::move(block));
    }
}

void RegisterSimulator::StoreUpload(const std::string& command,
                                    const std::vector<std::string>& payloads) {
    if (payloads.empty()) {
        Record(command, true, "received nothing");
        return;
    }
    const std::optional<DataSet> header = HeaderOf(payloads.front());
    if (!header) {
        // "/10-00/" gives the name "cmd10". The bodies drop the sequence digit.
        const std::string name =
            "cmd" + command.substr(std::min<std::size_t>(1, command.size()), 2);
        std::vector<std::string> bodies;
        for (const std::string& p : payloads) bodies.push_back(p.substr(1));
        memory_.StoreBlocks(name, bodies);
        Record(command, true, Formatted("stored %zu blocks as %s", payloads.size(), name.c_str()));
        return;
    }
    DataSet set = *header;
    // The data blocks were already checked against this header on receipt, so results are not
    // tested again.
    for (std::size_t i = 1; i < payloads.size(); ++i) AddDataBlock(set, payloads[i].substr(1));
    // Stored as set 1 of a one-set list under the header's file code; stream bytes are counted as
    // digits / 2.
    set.SetSetNumber(1);
    const std::string code = set.FileCode();
    memory_.Store(code, {set});
    Record(command, true,
           Formatted("stored file %s (%zu records, %zu stream bytes)", code.c_str(),
                     set.Records.size(), set.Stream.size() / 2));
}

std::vector<std::string> RegisterSimulator::DownloadBlocks(const std::string& fileCode) const {
    std::vector<std::string> blocks;
    // No blocks: SendBlocks then answers the PC's first ACK with EOT.
    if (fileCode.empty()) return blocks;
    // Sets is taken by value, so the set numbers written below change only this copy.
    std::vector<DataSet> sets = memory_.Sets(fileCode);
    char sequence = '0';
    auto add = [&](const std::string& payload) {
        blocks.push_back(Frame(sequence, payload));
        // Sequence digits advance across all sets, not per set.
        sequence = NextSequence(sequence);
    };
    for (std::size_t s = 0; s < sets.size(); ++s) {
        DataSet& set = sets[s];
        set.SetSetNumber(static_cast<unsigned>(s + 1));
        add(std::string(kHeaderMarker) + set.Header);
        if (set.StreamMode()) {
            const std::size_t bytes = set.Stream.size() / 2;
            std::size_t offset = 0;
            // A do-while so an empty stream still sends one block with count 0 and the last flag
            // '1'. 900 bytes give blocks of 400, 400 and 100 at offsets 0000, 0190 and 0320. Only
            // the last one has flag '1'.
            do {
                const std::size_t n = std::min(kStreamBytesPerBlock, bytes - offset);
                const bool lastBlock = offset + n >= bytes;
                add(Formatted("%04zX%04zX0%c", offset & 0xFFFF, n, lastBlock ? '1' : '0') +
                    set.Stream.substr(offset * 2, n * 2));
                offset += n;
            } while (offset < bytes);
        } else {
            // At least one digit avoids a division by zero. Record length 32 gives 64 digits, 992
            // / 64 = 15 per block, so 40 records go out as 15, 15 and 10.
            const std::size_t recordDigits = std::max<std::size_t>(1, set.RecordLength() * 2);
            const std::size_t perBlock = std::clamp<std::size_t>(
                kRecordDigitsPerBlock / recordDigits, 1, kMaxRecordsPerBlock);
            std::size_t at = 0;
            do {
                const std::size_t n = std::min(perBlock, set.Records.size() - at);
                const bool lastBlock = at + n >= set.Records.size();
                std::string payload = Formatted("%06zX0%c", n, lastBlock ? '1' : '0');
                for (std::size_t r = at; r < at + n; ++r) payload += set.Records[r];
                add(payload);
                at += n;
            } while (at < set.Records.size());
        }
    }
    return blocks;
}

std::vector<std::string> RegisterSimulator::FormatBlocks() const {
    std::vector<std::string> blocks;
    char sequence = '0';
    // One header block per file code that has sets, taken from its first set with the set number
    // left as stored.
    for (const std::string& code : memory_.FileCodes()) {
        const std::vector<DataSet> sets = memory_.Sets(code);
        if (sets.empty()) continue;
        blocks.push_back(Frame(sequence, std::string(kHeaderMarker) + sets.front().Header));
        sequence = NextSequence(sequence);
    }
    return blocks;
}

std::vector<std::string> RegisterSimulator::StatusBlocks() const {
    const std::string status = memory_.Status();
    // An empty status sends no blocks, so the first ACK gets EOT.
    if (status.empty()) return {};
    return {Frame('0', status)};
}

}  // namespace kaskom::sim
