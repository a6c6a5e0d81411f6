// SimulatorThread: a simulated register on a fresh pseudo-terminal, served by a thread of
// the calling process. The interface tests use.
//
//   sim::SimulatorThread sim({.memoryDir = dir / "register", .terminal = 1, .speed = 57600});
//   setenv("KASKOM_COM1", sim.DevicePath().c_str(), 1);   // or a symlink to it
//   sim.Register().SetFaults(faults);                       // any time, from any thread
//   ... run the PC side (in this process or as the kaskom program) ...
//   sim.Register().WaitUntilServed(5s);                     // then look at the outcome:
//   sim.Register().Sessions();  sim.Memory().Sets("11");
//
// Like a register, it answers only what the PC sends at its line speed (`speed`, 38400 unless
// set): bytes sent at another speed are line noise, listed in Register().IgnoredSpeeds().
// The destructor stops the simulator and joins its thread. A test that wants the register
// in another process runs the kaskom-sim program instead (see its --help): it prints the
// device path, or publishes it as a symlink with --link, and ends on SIGTERM.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "sim/golden_memory.h"
#include "sim/register_memory.h"
#include "sim/register_simulator.h"
#include "sim/sim_faults.h"
#include "sim/sim_link.h"

namespace kaskom::sim {

struct SimOptions {
    std::filesystem::path memoryDir;  ///< the register's files; created when missing
    std::uint32_t terminal = 1;       ///< the terminal number it answers to
    bool sampleData = true;           ///< fill an empty memory with the golden files first
    Faults faults;                    ///< faults from the start
    /// The line speed: bytes the PC sends at another speed are ignored as line noise.
    std::uint32_t speed = 38400;
    MemoryOptions memory = {};  ///< firmware version and PLU prices of the golden filling
};

class SimulatorThread {
  public:
    /// Creates the pseudo-terminal and starts serving; throws std::runtime_error.
    explicit SimulatorThread(const SimOptions& options);
    ~SimulatorThread();
    SimulatorThread(const SimulatorThread&) = delete;
    SimulatorThread& operator=(const SimulatorThread&) = delete;

    /// The device the PC side opens (a /dev/pts/N path).
    const std::string& DevicePath() const { return link_.SlavePath(); }
    RegisterSimulator& Register() { return simulator_; }
    RegisterMemory& Memory() { return memory_; }
    /// Stops serving; waits for the thread. Called by the destructor.
    void Stop();

  private:
    RegisterMemory memory_;
    SimLink link_;
    RegisterSimulator simulator_;
    std::thread thread_;
};

}  // namespace kaskom::sim
