// A simulated register on a pty and the PC side of the protocol on a real SerialPort.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "serial/block_protocol.h"
#include "serial/serial_port.h"
#include "sim/simulator_thread.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kaskom::test {

/// The port number the tests give the pty; KASKOM_COM<n> names its device.
inline constexpr std::uint32_t kSimPort = 97;

/// The error code and place a statement raised; {0, 0} when it raised nothing.
using Raised = std::pair<std::uint32_t, std::uint32_t>;
inline constexpr Raised kNoError{0, 0};

class SimFixture : public ::testing::Test {
  protected:
    SimFixture() : session(output), sim(sim::SimOptions{dir / "register", 1, true, {}}) {
        session.settings.ProgramDir = dir.Prefix();
        session.settings.PortNumber = kSimPort;
        session.settings.TerminalText = "000001";
        session.settings.ByteTimeout = 200;
        session.settings.NoDtr = true;
    }

    /// Opens the port, runs `action` with a protocol over it, closes the port. Returns the
    /// code and place raised, or {0, 0}.
    std::pair<std::uint32_t, std::uint32_t> WithProtocol(
        const std::function<void(BlockProtocol&)>& action) {
        SerialPort port(session);
        EXPECT_TRUE(port.OpenPort());
        BlockProtocol protocol(session, port);
        try {
            action(protocol);
        } catch (const Failure& failure) {
            port.ClosePort();
            return {failure.Code(), failure.Place()};
        }
        port.ClosePort();
        return {0, 0};
    }

    std::pair<std::uint32_t, std::uint32_t> Read(const std::string& command) {
        session.command.CommandText = command;
        return WithProtocol([](BlockProtocol& p) { p.ReadSession(false); });
    }
    std::pair<std::uint32_t, std::uint32_t> Send(const std::string& command) {
        session.command.CommandText = command;
        return WithProtocol([](BlockProtocol& p) { p.SendSession(); });
    }

    /// The blocks of work01.tmp, each STX to CR.
    std::vector<std::string> ReceivedBlocks() const {
        std::vector<std::string> blocks;
        const std::string text = dir.Read("work01.tmp");
        std::size_t start = 0;
        for (std::size_t cr = text.find('\r'); cr != std::string::npos;
             cr = text.find('\r', start)) {
            blocks.push_back(text.substr(start, cr + 1 - start));
            start = cr + 1;
        }
        EXPECT_EQ(start, text.size()) << "bytes after the last block";
        return blocks;
    }

    TempDir dir;
    RecordingOutput output;
    Session session;
    sim::SimulatorThread sim;
    ScopedEnv com97{"KASKOM_COM97", sim.DevicePath()};
};

}  // namespace kaskom::test
