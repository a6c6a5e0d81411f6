// LinkOperations: what a link (serial line, SD card) does for the transfer worker.
//
// StartTransfer (jobs/transfer.h) reads the command file's header and, for a serial or an
// SD-card header, asks the factory of that link in session.transfer.links for one
// LinkOperations object, which the worker thread then drives:
//
//   Begin(session)                    once, before the first command and before the log is
//                                     trimmed (serial: open "rsdata" when RawDebug; SD card:
//                                     locate the card, raising 200/33 when there is none)
//   for every command in session.command:
//     [serial: CommandDelay pause before every command but the first]
//     Perform(session)                the operation of CommandDigit; unknown digits raise
//                                     51 (serial 63 / 62 for operation 9, SD card 44 / 45)
//     WriteResultLog                  done by the worker
//     AfterCommand(session)           SD card: mark the card link closed unless
//                                     KeepConnection
//   End(session)                      after the last command, before the end message
//                                     (serial: close "rsdata"; SD card: close the card link)
//
// Any of these may raise. The worker then calls Abort(session), which must release what the
// link holds (close the port, hang up) without raising, and then the error end
// (jobs/error_end.h) writes the log line and status files and ends the run.
//
// The program wires the real links in src/app (program_parts.cpp): each link provides a
// factory,
//   serial/serial_link.h : std::unique_ptr<LinkOperations> MakeSerialLink(Session&);
//   sdcard/sd_link.h     : std::unique_ptr<LinkOperations> MakeSdLink(Session&);
// and the program sets both in session.transfer.links. Tests set fakes directly.
#pragma once

namespace kaskom {

struct Session;

class LinkOperations {
  public:
    virtual ~LinkOperations() = default;

    virtual void Begin(Session&) {}
    virtual void Perform(Session& session) = 0;
    virtual void AfterCommand(Session&) {}
    virtual void End(Session&) {}
    virtual void Abort(Session&) noexcept {}
};

}  // namespace kaskom
