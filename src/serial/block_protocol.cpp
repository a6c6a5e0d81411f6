/*
 * Carries out the PC's half of a conversation with a register over a SerialLine: an enquiry, one
 * command packet, and then receiving blocks into a work file, sending a work file's block lines,
 * or just EOT. Each session chains private retry loops that try one step a fixed number of times
 * and raise with a place naming the session. Every wait goes through ReadAnswer, AwaitEnq or
 * ReceiveBlock, which clear and set the shared SessionFlags that the loops then test. A received
 * block is checked for length, pace and checksum; a bad one is NAKed and its repeat overwrites it
 * in the work file.
 */
#include "serial/block_protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "blocks/hex.h"
#include "blocks/receive_limits.h"
#include "blocks/work_file.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/program_file.h"
#include "core/session.h"
#include "serial/serial_line.h"

namespace kaskom {
namespace {

// The longest received block is a full record buffer plus 64 bytes; the assert keeps the two
// constants tied together.
static_assert(kMaxReceivedBlock == kRecordBufferSize + 64, "a full record buffer and margin");

// Each retry loop tries its step this many times before it raises its error.
constexpr int kEnquiryTries = 3;
constexpr int kCommandTries = 3;
constexpr int kTurnaroundTries = 3;
/// A block goes out at most this often; the last send is not waited for.
constexpr int kBlockSends = 4;

bool WriteAll(SerialLine& line, std::string_view bytes) {
    return line.WriteBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Place of a failed control write: 1 for ACK, 2 for NAK, 3 for any other byte, which in this file
// is always EOT.
std::uint32_t ControlPlace(std::uint8_t control) {
    switch (control) {
        case kAck:
            return 1;
        case kNak:
            return 2;
        default:
            return 3;
    }
}

// ByteTimeout is used as milliseconds in every read time-out and block allowance below.
std::uint32_t ByteTimeoutMs(const Session& session) {
    return static_cast<std::uint32_t>(session.settings.ByteTimeout);
}

/// The two bytes before CR are the checksum of everything before them but the first byte
/// (taken to be the STX).
bool ReceivedChecksumFits(std::string_view block) {
    // Sums are modulo 256. Example: STX, 'A' (0x41), two checksum characters, CR; the loop adds
    // all bytes but the CR and keeps the last two as older and newer, so body is 0x41 and the
    // expected characters are the hex of 0x100 - 0x41 = 0xBF.
    std::uint8_t sum = 0;
    std::uint8_t older = 0;
    std::uint8_t newer = 0;
    for (const char c : block.substr(0, block.size() - 1)) {
        const auto byte = static_cast<std::uint8_t>(c);
        older = newer;
        newer = byte;
        sum = static_cast<std::uint8_t>(sum + byte);
    }
    const auto body = static_cast<std::uint8_t>(sum - older - newer - kStx);
    std::string expected;
    AppendByteHex(expected, static_cast<std::uint8_t>(0x100 - body));
    return expected[0] == static_cast<char>(older) && expected[1] == static_cast<char>(newer);
}

}  // namespace

int BlockProtocol::SendEnquiry(bool searchMode) {
    // Stale input is dropped first, so that a byte left from an earlier exchange is not taken as
    // this enquiry's answer.
    line_.FlushInput();
    if (WriteAll(line_, EnquiryFor(session_.settings.TerminalText))) return 0;
    // Only in search mode does a write time-out come back as 1 instead of raising, so the caller
    // can go on.
    if (searchMode && line_.WriteTimedOut()) return 1;
    RaiseSystemError(kErrEnquirySend, 1);
}

void BlockProtocol::SendCommandPacket() {
    const std::string& text = session_.command.CommandText;
    if (text.size() > kMaxPacketCommandText) RaiseError(kErrFieldBounds, 2);
    if (!WriteAll(line_, FramePacket('0', text))) RaiseSystemError(kErrSendPacket, 3);
}

void BlockProtocol::SendControl(std::uint8_t control) {
    if (!line_.WriteBytes({&control, 1})) RaiseSystemError(kErrSendByte, ControlPlace(control));
}

std::optional<std::uint8_t> BlockProtocol::ReadAnswer(std::uint32_t ms) {
    // Both flags are cleared before the read, so a time-out leaves neither set.
    flags_.AckSeen = false;
    flags_.NakSeen = false;
    line_.SetReadTimeout(ms);
    const std::optional<std::uint8_t> byte = line_.ReadByte();
    flags_.AckSeen = byte == kAck;
    flags_.NakSeen = byte == kNak;
    return byte;
}

int BlockProtocol::AwaitAnswer(int seconds) {
    if (!ReadAnswer(static_cast<std::uint32_t>(seconds) * 1000)) return 1;
    if (flags_.AckSeen || flags_.NakSeen) return 0;
    // The place of this error is the OS error number of the moment, as the log has always
    // shown it.
    RaiseSystemError(kErrNotAck, static_cast<std::uint32_t>(errno));
}

int BlockProtocol::AwaitAnswerMs(std::uint32_t ms) {
    // The byte itself is ignored; only the flags decide, so a stray byte counts as no answer.
    ReadAnswer(ms);
    return flags_.AckSeen || flags_.NakSeen ? 0 : 1;
}

int BlockProtocol::AwaitEnq() {
    flags_.EnqSeen = false;
    // No time-out is set here: the one set by the previous read stays in force.
    const std::optional<std::uint8_t> byte = line_.ReadByte();
    if (!byte) RaiseError(kErrNotEnq, 1);
    // A byte other than ENQ is a soft failure that the turnaround retries; silence raises at once.
    if (*byte != kEnq) return 1;
    flags_.EnqSeen = true;
    return 0;
}

int BlockProtocol::ReceiveBlock(ProgramFile& work) {
    flags_.EotSeen = false;
    // The first byte may come after a longer pause; each later byte gets one ByteTimeout.
    line_.SetReadTimeout(kFirstByteTimeouts * ByteTimeoutMs(session_));
    std::optional<std::uint8_t> byte = line_.ReadByte();
    if (!byte) return 1;
    if (*byte == kEot) {
        flags_.EotSeen = true;
        return 0;
    }
    line_.SetReadTimeout(ByteTimeoutMs(session_));
    const auto started = std::chrono::steady_clock::now();
    // The block is kept in lastBlock_ so that ReceiveAllBlocks can check the limits after a good
    // read.
    std::string& block = lastBlock_;
    block.clear();
    while (*byte != kCr) {
        block.push_back(static_cast<char>(*byte));
        // A block longer than any the protocol carries, or one that trickles in far slower
        // than its line speed, is a bad block: the register is asked to repeat it.
        if (block.size() >= kMaxReceivedBlock) {
            SkipRestOfBlock(started);
            return 1;
        }
        if (std::chrono::steady_clock::now() - started > BlockAllowance(block.size())) return 1;
        byte = line_.ReadByte();
        if (!byte) return 1;
    }
    // Only a block that reached its CR is written, and it is written before the checksum test; a
    // bad copy is overwritten once ReceiveAllBlocks seeks back.
    block.push_back(kCr);
    work.Write(block);
    return ReceivedChecksumFits(block) ? 0 : 1;
}

void BlockProtocol::SkipRestOfBlock(std::chrono::steady_clock::time_point started) {
    // The rest of an over-long block would otherwise be read as the start of its repeat.
    // A flood without CR is skipped for at most one more longest block, and only as long as
    // a block of twice the longest length may take, so that it still ends.
    const auto deadline = started + BlockAllowance(2 * kMaxReceivedBlock);
    for (std::size_t skipped = 0;
         skipped < kMaxReceivedBlock && std::chrono::steady_clock::now() < deadline; ++skipped) {
        const std::optional<std::uint8_t> byte = line_.ReadByte();
        if (!byte || *byte == kCr) return;
    }
}

std::chrono::microseconds BlockProtocol::BlockAllowance(std::size_t bytes) const {
    // The floor of 300 baud keeps the divisor above zero. Example: 100 bytes at 9600 baud take
    // 100*10*1000000/9600 = 104166 us; with a ByteTimeout of 100 the allowance is 2*100*1000 +
    // 4*104166 = 616664 us.
    const auto baud = std::max<std::uint64_t>(session_.settings.BaudRate, 300);
    const std::uint64_t lineTimeUs = bytes * 10 * 1'000'000 / baud;
    return std::chrono::microseconds(kBlockSlackByteTimeouts * ByteTimeoutMs(session_) * 1000 +
                                     kBlockPaceMargin * lineTimeUs);
}

int BlockProtocol::SendBlockLine(ProgramFile& work) {
    // End of file is a normal end (2) only at the start of a line.
    const int first = work.ReadByte();
    if (first < 0) return 2;
    if (first != kStx) RaiseError(kErrWorkFileFormat, 1);
    std::string block(1, kStx);
    for (;;) {
        const int next = work.ReadByte();
        if (next < 0) RaiseError(kErrWorkFileFormat, 3);
        if (next == kCr) break;
        // The check comes before each append, so a line that reaches kMaxSentBlock bytes before
        // its CR raises.
        if (block.size() >= kMaxSentBlock) RaiseError(kErrWorkFileFormat, 2);
        block.push_back(static_cast<char>(next));
    }
    block.push_back(kCr);
    if (!WriteAll(line_, block)) RaiseSystemError(kErrBlockSend, 2);
    return 0;
}

void BlockProtocol::EnquireWithRetries(std::uint32_t place) {
    for (int attempt = 0; attempt < kEnquiryTries; ++attempt) {
        SendEnquiry(false);
        // kEnquiryAnswerMs / 1000 gives a one-second wait; a NAK or silence is a failed try, and
        // only an ACK ends the loop.
        if (AwaitAnswer(kEnquiryAnswerMs / 1000) == 0 && flags_.AckSeen) return;
    }
    RaiseError(kErrNoRegister, place);
}

void BlockProtocol::SendCommandWithRetries(std::uint32_t place) {
    for (int attempt = 0; attempt < kCommandTries; ++attempt) {
        SendCommandPacket();
        if (AwaitAnswer(kCommandAnswerMs / 1000) == 0 && flags_.AckSeen) return;
    }
    RaiseError(kErrSendPacket, place);
}

void BlockProtocol::Turnaround() {
    // The read time-out of the command answer is still in force for the ENQ.
    for (int attempt = 0; attempt < kTurnaroundTries; ++attempt) {
        SendControl(kEot);
        // EOT hands the line to the register, which must answer with ENQ; any other byte repeats
        // the EOT.
        if (AwaitEnq() == 0) return;
    }
    RaiseError(kErrSendEot, 1);
}

void BlockProtocol::BlockDone(const ProgramFile& work, bool sending) {
    const Settings& settings = session_.settings;
    // blocks_ counts every block handled, repeated sends included.
    ++blocks_;
    if (!settings.Quiet) session_.output.Beep(settings.BeepSound);
    if (!settings.ShowProgress) return;
    session_.output.ProgressTick(ProgressKind::Transfer);
    session_.output.ShowTransferProgress(
        {session_.command.CommandText, blocks_, work.Tell(), sending ? work.Size() : 0});
}

void BlockProtocol::RetryBeep() {
    const Settings& settings = session_.settings;
    if (settings.Debug && !settings.Quiet) session_.output.Beep(RetryBeepSound);
}

void BlockProtocol::ReceiveAllBlocks(ProgramFile& work) {
    const CommandEntry& command = session_.command;
    ReceiveLimits limits(command.CommandDigit == '2' && !command.JournalCommand);
    do {
        // The first ACK answers the register's ENQ from the turnaround; each later ACK
        // acknowledges the block just received.
        SendControl(kAck);
        const std::uint64_t start = work.Tell();
        // One repeat is allowed; a second bad copy raises the checksum error.
        if (ReceiveBlock(work) != 0) {
            SendControl(kNak);
            RetryBeep();
            work.Seek(start);  // the repeated block overwrites the bad copy
            if (ReceiveBlock(work) != 0) RaiseError(kErrChecksum, 1);
        }
        // The closing EOT is neither checked nor counted, and the loop ends without a further ACK.
        if (!flags_.EotSeen) {
            limits.Check(lastBlock_);
            BlockDone(work, false);
        }
    } while (!flags_.EotSeen);
}

void BlockProtocol::ReadSession(bool enquiryAnswered) {
    ProgramFile work = OpenProgramFile(session_, kReceivedWorkFile, 'w');
    // The flag is set before the first step that can raise, so it records the file even when the
    // session ends in an error.
    session_.receivedWorkFileCreated = true;
    // After a register search the enquiry was already answered, so the session starts with the
    // command packet.
    if (!enquiryAnswered) EnquireWithRetries(1);
    SendCommandWithRetries(1);
    Turnaround();
    ReceiveAllBlocks(work);

    // A repeated block shorter than its bad copy leaves stale bytes behind the last block.
    const std::uint64_t end = work.Tell();
    if (work.Size() > end) work.Truncate(end);
    work.Close();
}

void BlockProtocol::SendAllBlocks(ProgramFile& work) {
    bool firstBlock = true;
    for (;;) {
        // start marks the block's first byte so that a repeat re-reads the same line.
        const std::uint64_t start = work.Tell();
        for (int sends = 1;; ++sends) {
            if (SendBlockLine(work) == 2) {
                SendControl(kEot);
                return;
            }
            BlockDone(work, true);
            // With kBlockSends at 4, sends 1 to 3 each wait for an answer; the fourth goes out and
            // then raises at once.
            if (sends == kBlockSends) RaiseError(kErrBlockSend, 1);
            const int seconds = firstBlock ? kFirstBlockAnswerSeconds : kLaterBlockAnswerSeconds;
            // A NAK or silence leads to a repeat; any other byte raises inside AwaitAnswer.
            if (AwaitAnswer(seconds) == 0 && flags_.AckSeen) break;
            RetryBeep();
            work.Seek(start);
        }
        firstBlock = false;
    }
}

void BlockProtocol::SendSession() {
    ProgramFile work = OpenProgramFile(session_, kSendWorkFile, 'r');
    EnquireWithRetries(2);
    SendCommandWithRetries(2);
    SendAllBlocks(work);
}

void BlockProtocol::CommandSession() {
    EnquireWithRetries(2);
    SendCommandWithRetries(2);
    // EOT right after the acknowledged command ends the conversation without blocks.
    SendControl(kEot);
}

}  // namespace kaskom
