// RaiseError: the one failure path of the system.
//
// Code that meets a failure calls RaiseError(code, place). It never returns: it throws a
// Failure carrying the error code, the place code of the call site and the OS error: 0 for
// RaiseError, and errno for RaiseSystemError, which a site calls right after the system call
// that failed, so that no earlier, unrelated errno is reported. The top of each thread
// catches it and runs the error end of the process (message, log line, status files, work
// files, exit code); nothing deep in the code ends the process.
//
// A Failure is caught to carry on in four places only, each where the system goes on by
// design: the time utility's "p_time.dat" that cannot be written leaves the register's time
// file alone (utilities/clock_and_firmware.cpp), a journal file that cannot be read counts as
// unreadable (utilities/journal_check.cpp), kaskom's look at KASKOM.INI before it hands over
// to the window falls back to the command line (app/handover.cpp), and a PLU file that cannot
// be read as a table leaves the sales table's names empty (app/plu_sales_mode.cpp). Elsewhere
// a catch either raises again under its own code and place (blocks/work_file.cpp), finishes
// what the failure interrupted and rethrows (convert/download.cpp), or is a clean-up that
// must not throw.
//
// Where the failing object is known (a file or device with its path), the raise site names
// it, and may add advice for a person ("add the user to the group dialout"); both only go
// into the extra line shown on a terminal (failure_detail.h), never into the log.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace kaskom {

class Failure : public std::exception {
  public:
    Failure(std::uint32_t code, std::uint32_t place, std::uint32_t osError,
            std::string subject = {}, std::string advice = {});

    std::uint32_t Code() const { return code_; }
    std::uint32_t Place() const { return place_; }
    std::uint32_t OsError() const { return osError_; }
    /// What failed: "COM1 /dev/ttyUSB0", a file's path; empty when not known.
    const std::string& Subject() const { return subject_; }
    /// What a person can do about it; empty when there is nothing particular.
    const std::string& Advice() const { return advice_; }
    const char* what() const noexcept override { return text_.c_str(); }

  private:
    std::uint32_t code_;
    std::uint32_t place_;
    std::uint32_t osError_;
    std::string subject_;
    std::string advice_;
    std::string text_;
};

/// Throws Failure(code, place, 0): a failure no system call reported.
[[noreturn]] void RaiseError(std::uint32_t code, std::uint32_t place);
/// Throws Failure(code, place, 0, subject, advice): the same failure, naming what failed.
[[noreturn]] void RaiseError(std::uint32_t code, std::uint32_t place, std::string subject,
                             std::string advice = {});
/// Throws Failure(code, place, errno): the system call just made failed, errno tells why.
[[noreturn]] void RaiseSystemError(std::uint32_t code, std::uint32_t place);
/// Throws Failure(code, place, errno, subject, advice).
[[noreturn]] void RaiseSystemError(std::uint32_t code, std::uint32_t place, std::string subject,
                                   std::string advice = {});

}  // namespace kaskom
