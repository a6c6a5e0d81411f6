// The section digest of journal files, and signing and verifying journal files with it.
//
// A journal section ends with a 20-byte digest over its journal lines, so that any later
// change of the text shows. The digest runs the SHA-1 compression function, but lays the
// message into blocks its own way (little-endian words, a 01 byte after the message, the
// length in bytes in the last word), so it is not SHA-1 and no SHA-1 routine computes it.
// SectionDigest takes the bytes in any pieces; SignJournal and VerifyJournal use it on files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/program_file.h"

namespace kaskom {

struct Session;

class SectionDigest {
  public:
    SectionDigest();

    void Update(std::string_view bytes);
    void Update(std::uint8_t byte) {
        block_[filled_++] = byte;
        ++length_;
        if (filled_ == block_.size()) CompressBlock();
    }
    /// Closes the message and returns the digest as 40 lower-case hex digits.
    std::string FinishHex();

  private:
    void CompressBlock();

    std::array<std::uint32_t, 5> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t filled_ = 0;
    std::uint32_t length_ = 0;  ///< message bytes so far, modulo 2^32 as stored in the block
};

/// The digest of `bytes` in one call.
std::string DigestHex(std::string_view bytes);

/// The 40-digit signature of the bytes of `file` from `offset` to its end.
std::string SignJournal(ProgramFile& file, std::uint64_t offset);

/// The verdict on one section of a journal file.
enum class SectionVerdict {
    Intact,   ///< the signature matches the journal lines
    Changed,  ///< the lines differ from the signature; the next section is checked
    Broken,   ///< a marker or the signature is missing or malformed; checking stops here
};

struct SectionCheck {
    std::uint64_t line = 0;  ///< line number (from 1) of the section's date line
    std::string added;       ///< the date line's text after its first word ("05.12.2026, 09:07")
    SectionVerdict verdict = SectionVerdict::Intact;
    bool signatureTooLong = false;  ///< Broken because the signature line exceeds 63 characters
    bool noStart = false;           ///< Broken because no STX opens a section where one must
};

/// Checks every section of the open journal file from its current position, in order; the
/// last entry is Broken when checking had to stop. Raises only what reading raises (30/3).
std::vector<SectionCheck> CheckJournalSections(ProgramFile& file);

/// The number of faults found in the journal file `path` (a full path), 0 when every
/// section is intact: one per changed section, one more when checking had to stop. A file that
/// cannot be opened counts as one fault. Raises only for a signature line longer than 63 characters
/// (23/1).
std::uint32_t VerifyJournal(Session& session, std::string_view path);

}  // namespace kaskom
