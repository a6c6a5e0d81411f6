// RegisterSimulator: plays a Sharp register's side of the serial block protocol.
//
// It waits for an enquiry addressed to its terminal number, acknowledges it and the command
// packet, and then, by the command, sends the blocks of a register file ("/20-00/11/": the
// header block of each data set and its data blocks; "/90-00/": one header block per file;
// "/99-00/": the status block), receives and stores the blocks of an upload ("/10-00/"), or
// just waits for the closing EOT (any other command). Register files come from and go to a
// RegisterMemory. Faults (sim_faults.h) can be set at any time from another thread.
//
// Run() serves sessions on its SimLink until the link is stopped. A session begins when the
// register acknowledges an enquiry and ends once it has stored (or sent) all of it; it then
// leaves a SessionRecord. WaitUntilServed() is how a test waits for that before it looks at
// the memory or the records: a PC-side call that returns has had its enquiry acknowledged, so
// its session has begun and the wait covers it.
// Bytes the link drops because the PC sent them at another speed than the line's are noted
// in IgnoredSpeeds() (and traced): a register never answers them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/register_memory.h"
#include "sim/sim_faults.h"
#include "sim/sim_link.h"

namespace kaskom::sim {

struct SessionRecord {
    std::string command;     ///< the command text acknowledged, "" when none was
    bool completed = false;  ///< ended with EOT as the protocol wants
    std::string note;        ///< what happened, for people and test messages
};

/// Longest pause the register allows between the PC's packets in a session.
inline constexpr std::chrono::seconds kPeerTimeout{30};

class RegisterSimulator {
  public:
    RegisterSimulator(SimLink& link, RegisterMemory& memory, std::uint32_t terminal);

    /// Serves sessions until the link is stopped.
    void Run();

    /// Replaces the faults (counters included). Safe from any thread.
    void SetFaults(const Faults& faults);
    Faults CurrentFaults() const;

    /// The records of the sessions that have ended, in order.
    std::vector<SessionRecord> Sessions() const;
    /// Blocks until every session begun so far has ended (what it received is stored, its
    /// record is in Sessions()), or `timeout`; true when they have.
    bool WaitUntilServed(std::chrono::milliseconds timeout) const;

    /// The PC's speeds whose bytes were ignored as line noise, in order; a run of chunks at
    /// one speed counts once.
    std::vector<std::uint32_t> IgnoredSpeeds() const;

    /// Receives a line for every event (sessions, faults fired), e.g. to print with --verbose.
    void SetTrace(std::function<void(std::string_view)> trace);

  private:
    enum class EventKind { Byte, Timeout, Enquiry };
    struct Event {
        EventKind kind;
        std::uint8_t byte = 0;
    };
    enum class Ending { Done, Restart, Abandoned };
    /// What followed an EOT: nothing (the PC's EOT), an enquiry to us, or one to another
    /// register.
    enum class AfterEot { Lone, Enquiry, Other };

    Event Next(Clock::time_point deadline);
    /// Tells the PC's lone EOT from the start of an enquiry.
    AfterEot FollowEot();
    void Send(std::string_view bytes);
    void Answer(const AnswerFault& fault, char normal);
    std::optional<AnswerFault> Take(AnswerFault Faults::*fault);
    bool TakeBlockFault(int index, int Faults::*counter);
    /// The dead-line fault for block `index`: bytes to send before going silent, or -1.
    int TakeDeadLine(int index);

    Ending Session();
    Ending AwaitPacket(Clock::time_point deadline, std::string& packet);
    Ending ReadPacketRest(std::string& packet);
    Ending Dispatch(const std::string& command);
    /// Waits for an EOT that no enquiry follows: Done when it came, Restart when a new
    /// enquiry began, Abandoned (recorded as `silence`) when the PC went quiet. With a fixed
    /// deadline noise does not extend the wait.
    Ending AwaitLoneEot(const std::string& command, const char* silence, bool fixedDeadline);
    Ending AwaitEot(const std::string& command);
    Ending AwaitTurnaround(const std::string& command);
    Ending SendBlocks(const std::string& command, const std::vector<std::string>& blocks);
    bool SendBlock(int index, const std::string& block);
    Ending ReceiveUpload(const std::string& command);
    void StoreUpload(const std::string& command, const std::vector<std::string>& payloads);

    std::vector<std::string> DownloadBlocks(const std::string& fileCode) const;
    std::vector<std::string> FormatBlocks() const;
    std::vector<std::string> StatusBlocks() const;

    void Record(const std::string& command, bool completed, const std::string& note);
    /// Counts a session as begun (before its enquiry is acknowledged) and as ended.
    void BeginSession();
    void EndSession();
    void NoteNoise(std::uint32_t pcSpeed, std::size_t bytes);
    void Trace(const std::string& line);

    SimLink& link_;
    RegisterMemory& memory_;
    std::string address_;  ///< the six digits of our terminal number
    std::string window_;   ///< the last bytes received, to spot an enquiry
    std::optional<Event> pushedBack_;

    mutable std::mutex mutex_;
    mutable std::condition_variable sessionEnded_;
    std::size_t sessionsBegun_ = 0;
    std::size_t sessionsEnded_ = 0;
    Faults faults_;
    std::vector<SessionRecord> sessions_;
    std::vector<std::uint32_t> ignoredSpeeds_;
    std::function<void(std::string_view)> trace_;
};

}  // namespace kaskom::sim
