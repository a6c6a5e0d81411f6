// Journal verification for a person and for scripts.
//
// CheckJournalFile verifies every section of a journal file (convert/journal_digest.h) and
// is the one function behind both the window's "Verifikuj žurnál" (VerifyJournalFromMenu)
// and the command line's "kaskom --verify-journal FILE..." (RunVerifyJournal), which prints
// one line per section and exits 0 when every section is intact, 1 when one is not, 2 when
// a file cannot be read.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "convert/journal_digest.h"

namespace kaskom {

struct Session;
struct UtilityContext;

/// What the window says of a file that holds no journal section.
inline constexpr const char* kNoJournalSection = "Soubor neobsahuje žádný úsek žurnálu.";

struct JournalFileCheck {
    bool readable = false;
    std::vector<SectionCheck> sections;
    /// Every section intact (an empty file has none and is intact).
    bool Intact() const;
    /// Readable, but no section starts in the file (empty, or bytes that are no journal: the
    /// latter are not intact).
    bool NoSections() const;
};

/// Verifies the journal file at `path` (as given: relative to the current directory; "-"
/// and "/dev/stdin" read standard input in order). Anything but a regular file (or standard
/// input) is unreadable. Raises nothing.
JournalFileCheck CheckJournalFile(const std::string& path);

/// The menu action: chooses a journal file ("Soubory žurnálu" *.txt, "Všechny soubory" *.*,
/// starting in ProgramDir), verifies it and shows "Soubor žurnálu je porušen." or "Soubor
/// žurnálu je v pořádku.", or kNoJournalSection for a file without any section. Returns
/// false when the user cancelled.
bool VerifyJournalFromMenu(UtilityContext& context);

/// "kaskom --verify-journal FILE...": the exit code. Writes the section lines to `out` and
/// unreadable files to `err`.
int RunVerifyJournal(std::span<const std::string> files, std::FILE* out, std::FILE* err);

}  // namespace kaskom
