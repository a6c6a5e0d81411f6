/*
 * Implements the section digest and the checks of signed journal files. SectionDigest gathers
 * bytes into 64-byte blocks and compresses each full block into its five-word state. FinishHex
 * pads the last block, writes the state as hex and resets the object. SignJournal digests the tail
 * of a file. CheckJournalSections walks a journal file section by section through a line-counting
 * reader, recomputing each digest and comparing it with the stored signature line. VerifyJournal
 * turns those verdicts into a fault count.
 */
#include "convert/journal_digest.h"

#include <bit>

#include "blocks/block_framing.h"
#include "blocks/work_file.h"
#include "core/error.h"
#include "core/error_messages.h"

namespace kaskom {
namespace {

// Starting chaining state of every digest; FinishHex restores it so one object can digest several
// messages.
constexpr std::array<std::uint32_t, 5> kInitialState = {0x67452301, 0xEFCDAB89, 0x98BADCFE,
                                                        0x10325476, 0xC3D2E1F0};

/// Longest signature line VerifyJournal reads.
constexpr std::size_t kMaxSignatureLine = 63;

// Byte 0 is the lowest: bytes 01 02 03 04 give 0x04030201.
std::uint32_t LittleEndianWord(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

}  // namespace

SectionDigest::SectionDigest() : state_(kInitialState) {}

void SectionDigest::Update(std::string_view bytes) {
    for (const char c : bytes) Update(static_cast<std::uint8_t>(c));
}

// The FIPS 180-4 SHA-1 compression of one block; only the word order of the block differs.
void SectionDigest::CompressBlock() {
    std::array<std::uint32_t, 80> w;
    for (std::size_t t = 0; t < 16; ++t) w[t] = LittleEndianWord(&block_[t * 4]);
    for (std::size_t t = 16; t < 80; ++t) {
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (std::size_t t = 0; t < 80; ++t) {
        std::uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    filled_ = 0;
}

std::string SectionDigest::FinishHex() {
    // Padding writes block_ directly, so length_ holds the message length alone. A 3-byte message
    // ends as its 3 bytes, 01, zeros up to byte 59, then 03 00 00 00.
    const std::uint32_t length = length_;
    block_[filled_++] = 0x01;
    // The length needs bytes 60 to 63. Once the 01 byte lands past byte 55, this block is
    // zero-filled and compressed, and the length goes into a fresh block, so a 56-byte message
    // takes two blocks.
    if (filled_ > 56) {
        while (filled_ < block_.size()) block_[filled_++] = 0;
        CompressBlock();
    }
    while (filled_ < 60) block_[filled_++] = 0;
    for (int i = 0; i < 4; ++i) block_[filled_++] = static_cast<std::uint8_t>(length >> (8 * i));
    CompressBlock();

    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Each state word is written lowest byte first, two lower-case digits per byte, 40 digits in
    // all.
    for (const std::uint32_t word : state_) {
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<std::uint8_t>(word >> (8 * i));
            hex.push_back(kDigits[byte >> 4]);
            hex.push_back(kDigits[byte & 0x0F]);
        }
    }
    state_ = kInitialState;
    length_ = 0;
    return hex;
}

std::string DigestHex(std::string_view bytes) {
    SectionDigest digest;
    digest.Update(bytes);
    return digest.FinishHex();
}

std::string SignJournal(ProgramFile& file, std::uint64_t offset) {
    file.Seek(offset);
    SectionDigest digest;
    // Digests every byte from `offset` to the end of the file and leaves the file at its end.
    for (int c = file.ReadByte(); c >= 0; c = file.ReadByte()) {
        digest.Update(static_cast<std::uint8_t>(c));
    }
    return digest.FinishHex();
}

namespace {

/// Reads a journal file byte by byte and counts its lines.
class LineCountingReader {
  public:
    explicit LineCountingReader(ProgramFile& file) : file_(file) {}
    int Read() {
        const int c = file_.ReadByte();
        // The count rises after the newline is read, so Line() is the number of the line holding
        // the next byte.
        if (c == '\n') ++line_;
        return c;
    }
    std::uint64_t Line() const { return line_; }

  private:
    ProgramFile& file_;
    std::uint64_t line_ = 1;
};

/// Skips to the end of the current line (keeping what it skipped, up to a limit); false
/// when the file ends first.
bool SkipLine(LineCountingReader& reader, std::string* kept = nullptr) {
    for (int c = reader.Read(); c >= 0; c = reader.Read()) {
        if (c == '\n') return true;
        // CR is dropped and at most 63 characters are kept; the rest of the line is still skipped.
        if (kept && kept->size() < kMaxSignatureLine && c != '\r')
            kept->push_back(static_cast<char>(c));
    }
    return false;
}

enum class SectionEnd { Checked, EndOfFile };

/// The date after the first word of the date line ("Přidáno 05.12.2026, 09:07").
std::string DateOfLine(const std::string& text) {
    const std::size_t space = text.find(' ');
    // A line without a space yields an empty date.
    return space == std::string::npos ? std::string() : text.substr(space + 1);
}

// One section from its leading line ends to its signature line; EndOfFile when there was no
// further section.
SectionEnd CheckSection(LineCountingReader& reader, SectionCheck& check) {
    check.verdict = SectionVerdict::Broken;
    check.line = reader.Line();
    // Up to four bytes may come before the STX: after a signature's CR come its LF and the next
    // section's CR LF, so the STX is the fourth read. A file ending within those reads has no
    // further section. A fifth byte without STX makes the section Broken.
    for (int reads = 1;; ++reads) {
        const int c = reader.Read();
        if (c == kStx) break;
        if (c < 0 && reads <= 4) return SectionEnd::EndOfFile;
        if (reads >= 5) {
            check.noStart = true;
            return SectionEnd::Checked;
        }
    }
    // The STX shares its line with the date text, so this is the date line's number.
    check.line = reader.Line();
    if (reader.Read() != 'P') return SectionEnd::Checked;
    std::string dateLine = "P";
    SkipLine(reader, &dateLine);
    check.added = DateOfLine(dateLine);
    // Consumes the CR LF of the empty line that ends the opening; the signed bytes start after it,
    // as in JournalSection's constructor.
    if (reader.Read() < 0 || reader.Read() < 0) return SectionEnd::EndOfFile;

    SectionDigest digest;
    // Every byte up to the STX of the signature line is digested; a file ending first leaves the
    // section Broken.
    for (;;) {
        const int c = reader.Read();
        if (c < 0) return SectionEnd::Checked;
        if (c == kStx) break;
        digest.Update(static_cast<std::uint8_t>(c));
    }
    if (reader.Read() != 'S') return SectionEnd::Checked;
    SkipLine(reader);

    int c = reader.Read();
    if (c < 0) return SectionEnd::Checked;
    std::string stored;
    for (; c >= 0 && c != '\r' && c != '\n'; c = reader.Read()) {
        // A stored signature longer than 63 characters stops the check; VerifyJournal raises for
        // it.
        if (stored.size() == kMaxSignatureLine) {
            check.signatureTooLong = true;
            return SectionEnd::Checked;
        }
        stored.push_back(static_cast<char>(c));
    }
    check.verdict = stored == digest.FinishHex() ? SectionVerdict::Intact : SectionVerdict::Changed;
    return SectionEnd::Checked;
}

}  // namespace

std::vector<SectionCheck> CheckJournalSections(ProgramFile& file) {
    LineCountingReader reader(file);
    std::vector<SectionCheck> checks;
    for (;;) {
        SectionCheck check;
        if (CheckSection(reader, check) == SectionEnd::EndOfFile) return checks;
        checks.push_back(std::move(check));
        // A Broken section stops the walk, so it is always the last entry.
        if (checks.back().verdict == SectionVerdict::Broken) return checks;
    }
}

std::uint32_t VerifyJournal(Session& session, std::string_view path) {
    ProgramFile file = OpenProgramFile(session, path, 'R', true);
    // A file that was not opened counts as one fault.
    if (!file) return 1;
    std::uint32_t faults = 0;
    for (const SectionCheck& check : CheckJournalSections(file)) {
        if (check.signatureTooLong) RaiseError(kErrInternal, 1);
        if (check.verdict != SectionVerdict::Intact) ++faults;
    }
    return faults;
}

}  // namespace kaskom
