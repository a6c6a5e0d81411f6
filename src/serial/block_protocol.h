// BlockProtocol: the PC's side of the conversation with a register on the serial line.
//
// The PC wakes a register with an enquiry addressed to its terminal number, sends one command
// packet, and then receives the register's blocks into work01.tmp (ReadSession), sends the
// block lines of work02.tmp (SendSession) or sends nothing more (CommandSession). Build one
// BlockProtocol over an open SerialLine and the Session for as long as the port is in use; it
// holds the session flags. Every failure raises through RaiseError with the code and place of
// the failing step, so a session either completes or ends the run.
//
//   BlockProtocol protocol(session, port);
//   protocol.ReadSession(false);   // work01.tmp now holds the blocks, STX to CR, as received
//
// The register search uses the single steps: SendEnquiry(true) and AwaitAnswerMs(400), then
// ReadSession(true) once a register has answered.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "blocks/block_framing.h"
#include "serial/enquiry.h"

namespace kaskom {

struct Session;
class SerialLine;
class ProgramFile;

/// Set by the byte that ended the last wait; each wait clears the flags it can set.
struct SessionFlags {
    bool AckSeen = false;
    bool NakSeen = false;
    bool EnqSeen = false;
    bool EotSeen = false;
};

/// Longest command text a command packet carries.
inline constexpr std::size_t kMaxPacketCommandText = 188;

/// Read time-outs of the sessions, in milliseconds.
inline constexpr std::uint32_t kEnquiryAnswerMs = 1000;
inline constexpr std::uint32_t kCommandAnswerMs = 4000;
inline constexpr int kFirstBlockAnswerSeconds = 12;
inline constexpr int kLaterBlockAnswerSeconds = 5;
/// The first byte of a received block may take this many ByteTimeouts.
inline constexpr std::uint32_t kFirstByteTimeouts = 7;
/// A received block may take this many ByteTimeouts beyond kBlockPaceMargin times the
/// time its bytes need at the line speed; a slower block is a bad block.
inline constexpr std::uint32_t kBlockSlackByteTimeouts = 2;
inline constexpr std::uint32_t kBlockPaceMargin = 4;

class BlockProtocol {
  public:
    BlockProtocol(Session& session, SerialLine& line) : session_(session), line_(line) {}

    /// Discards stale input and writes the enquiry for Settings.TerminalText. Returns 0 when
    /// sent; 1 when the write timed out and `searchMode` is on. Other failures raise 5/1.
    int SendEnquiry(bool searchMode);
    /// Writes the command packet of the current command text (sequence digit "0").
    /// Raises 64/2 for a text over 188 characters, 6/3 when the write fails.
    void SendCommandPacket();
    /// Writes ACK, NAK or EOT; a failed write raises 9 with place 1, 2 or 3.
    void SendControl(std::uint8_t control);
    /// Waits up to `seconds` for ACK or NAK: 0 when one came (AckSeen / NakSeen), 1 when
    /// nothing came. Any other byte raises 20 with the OS error number as place.
    int AwaitAnswer(int seconds);
    /// As AwaitAnswer in milliseconds, but any other byte only returns 1.
    int AwaitAnswerMs(std::uint32_t ms);
    /// Reads one byte with the time-out in force: 0 for ENQ (EnqSeen), 1 for another byte;
    /// nothing at all raises 21/1.
    int AwaitEnq();
    /// Appends one received block, STX to CR, to `work`: 0 for a block whose checksum fits
    /// or for the closing EOT (EotSeen, nothing written); 1 on a time-out, a bad checksum, a
    /// block of kMaxReceivedBlock bytes without its CR, or a block slower than its line
    /// speed allows (see kBlockSlackByteTimeouts); nothing is written for those three.
    int ReceiveBlock(ProgramFile& work);
    /// Sends the next line of `work`: 0 when one block was written, 2 at the end of the file.
    /// Raises 44/1 (no STX), 44/2 (over 1012 bytes), 44/3 (cut off), 42/2 (write failed).
    int SendBlockLine(ProgramFile& work);

    /// Register to PC: creates work01.tmp and fills it with the received blocks; the file is
    /// closed when the session ends. The limits of the download apply to the blocks as they
    /// arrive (blocks/receive_limits.h). `enquiryAnswered`: the register already answered an
    /// enquiry (register search), so the session starts with the command packet.
    void ReadSession(bool enquiryAnswered);
    /// PC to register: sends the block lines of work02.tmp, then EOT.
    void SendSession();
    /// Enquiry, command packet, EOT.
    void CommandSession();

    const SessionFlags& Flags() const { return flags_; }

  private:
    /// Waits up to `ms` for one answer byte and notes ACK / NAK in the session flags.
    std::optional<std::uint8_t> ReadAnswer(std::uint32_t ms);
    void EnquireWithRetries(std::uint32_t place);
    void SendCommandWithRetries(std::uint32_t place);
    void Turnaround();
    void ReceiveAllBlocks(ProgramFile& work);
    void SendAllBlocks(ProgramFile& work);
    /// After each block: the beep, the icon's tick and the progress report (`work` is the
    /// work file at the end of the block).
    void BlockDone(const ProgramFile& work, bool sending);
    void RetryBeep();
    /// The time a block of `bytes` bytes may have taken since its first byte.
    std::chrono::microseconds BlockAllowance(std::size_t bytes) const;
    /// After an over-long block: reads and drops bytes up to its CR, a silent byte time-out,
    /// one more longest block or the time a block of twice the longest length may take.
    void SkipRestOfBlock(std::chrono::steady_clock::time_point started);

    Session& session_;
    SerialLine& line_;
    SessionFlags flags_;
    std::uint64_t blocks_ = 0;
    std::string lastBlock_;  ///< the block ReceiveBlock read last, STX to CR
};

}  // namespace kaskom
