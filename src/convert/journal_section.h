// Writing one section of a journal file.
//
// Every journal download appends a section to the journal file: a date line, one line per
// journal record (the signed part) and the signature over those lines. JournalSection
// writes it as the records arrive: construct it on the journal file positioned at its end,
// hand it every record with AddRecord, and call Finish to append the signature. A section
// that is never finished stays unsigned, which a later verification reports.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

#include "core/program_file.h"

namespace kaskom {

struct Session;

/// Bytes of one journal record.
inline constexpr std::size_t kJournalRecordLength = 30;

class JournalSection {
  public:
    /// Writes the section's opening (line end, STX, date line of `now`, empty line).
    JournalSection(Session& session, ProgramFile& journal, const std::tm& now);

    /// Converts one record given as 60 hex digits and writes its line(s).
    void AddRecord(std::string_view hexDigits);

    /// Writes STX, "Signature:" and the signature of the lines written since the opening.
    void Finish();

  private:
    void AddControlRecord(const std::uint8_t* bytes);
    void AddTextRecord(const std::uint8_t* bytes);

    Session& session_;
    ProgramFile& journal_;
    std::uint64_t signedStart_;
    /// Text records the last control record announced and that have not arrived yet.
    std::int64_t announced_ = 0;
};

}  // namespace kaskom
