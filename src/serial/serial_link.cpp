/*
 * Wraps one SerialPort and its SerialContext as the LinkOperations of a command-file run. Begin
 * starts the raw trace, Perform dispatches each command, End closes the port and trace, and Abort
 * releases both quietly.
 */
#include "serial/serial_link.h"

#include "core/session.h"
#include "serial/serial_operations.h"
#include "serial/serial_port.h"

namespace kaskom {
namespace {

class SerialLink final : public LinkOperations {
  public:
    // port_ is declared before context_, so it is built first and still gets the wait before it is
    // moved into context_.
    SerialLink(Session& session, LineWait wait)
        : port_(session, wait), context_{port_, std::move(wait)} {}

    void Begin(Session& session) override {
        if (session.settings.RawDebug) port_.StartRawTrace();
    }

    void Perform(Session& session) override { PerformSerialCommand(session, context_); }

    void End(Session& session) override {
        // A last command that kept the connection leaves the port open.
        port_.ClosePort();
        if (session.settings.RawDebug) port_.StopRawTrace();
    }

    // noexcept: uses only the quiet close and abandons the trace without writing it out.
    void Abort(Session&) noexcept override {
        port_.CloseQuietly();
        port_.AbandonRawTrace();
    }

  private:
    SerialPort port_;
    SerialContext context_;
};

}  // namespace

std::unique_ptr<LinkOperations> MakeSerialLink(Session& session) {
    return MakeSerialLinkWithWait(session, StoppableWait(session.transfer.runner.Stop()));
}

std::unique_ptr<LinkOperations> MakeSerialLinkWithWait(Session& session, LineWait wait) {
    return std::make_unique<SerialLink>(session, std::move(wait));
}

}  // namespace kaskom
