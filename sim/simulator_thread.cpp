/*
 * Owns the register memory, the pseudo-terminal link and the simulator, built in declaration
 * order, and serves the simulator on a thread that Stop ends.
 */
#include "sim/simulator_thread.h"

#include "sim/golden_memory.h"

namespace kaskom::sim {

SimulatorThread::SimulatorThread(const SimOptions& options)
    : memory_(options.memoryDir),
      link_(SimLink::OnPty(options.speed)),
      simulator_(link_, memory_, options.terminal) {
    if (options.sampleData) EnsureGoldenMemory(memory_, options.memory);
    simulator_.SetFaults(options.faults);
    thread_ = std::thread([this] { simulator_.Run(); });
}

SimulatorThread::~SimulatorThread() {
    Stop();
}

void SimulatorThread::Stop() {
    link_.Stop();
    // The joinable check makes a second call, such as the destructor's after an explicit Stop, do
    // nothing more than stop the link again.
    if (thread_.joinable()) thread_.join();
}

}  // namespace kaskom::sim
