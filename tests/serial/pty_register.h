// PtyRegister: a register played on the far side of a pseudo-terminal, for the search.
//
// It answers an enquiry for its terminal only while the port runs at its speed, then takes
// the status command and sends one status block, as a register does for "/99-00/". A
// thread serves the line until the object is destroyed.
#pragma once

#include <termios.h>

#include <atomic>
#include <string>
#include <thread>

#include "pty.h"

namespace kaskom::test {

class PtyRegister {
  public:
    PtyRegister(unsigned portNumber, speed_t speed, std::string terminal,
                std::string statusPayload);
    ~PtyRegister();
    PtyRegister(const PtyRegister&) = delete;
    PtyRegister& operator=(const PtyRegister&) = delete;

    /// Enquiries seen, at any speed and for any terminal.
    int Enquiries() const { return enquiries_; }

  private:
    void Serve();

    Pty pty_;
    speed_t speed_;
    std::string terminal_;
    std::string statusPayload_;
    std::atomic<bool> stop_{false};
    std::atomic<int> enquiries_{0};
    std::thread thread_;
};

}  // namespace kaskom::test
