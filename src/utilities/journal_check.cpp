#include "utilities/journal_check.h"

#include <fcntl.h>
#include <algorithm>
#include <utility>

#include "core/error.h"
#include "core/file_system.h"
#include "core/output.h"
#include "core/program_file.h"
#include "core/session.h"
#include "utilities/utility_context.h"

namespace kaskom {
namespace {

const char* VerdictText(const SectionCheck& check) {
    switch (check.verdict) {
        case SectionVerdict::Intact:
            return "intact";
        case SectionVerdict::Changed:
            return "broken (text changed since the download)";
        case SectionVerdict::Broken:
            break;
    }
    // Broken sections are told apart only by signatureTooLong; every other broken case reads as
    // incomplete.
    return check.signatureTooLong ? "broken (signature line too long)"
                                  : "broken (section incomplete)";
}

}  // namespace

bool JournalFileCheck::Intact() const {
    // An empty section list is intact, but an unreadable file never is.
    return readable && std::all_of(sections.begin(), sections.end(), [](const SectionCheck& c) {
               return c.verdict == SectionVerdict::Intact;
           });
}

bool JournalFileCheck::NoSections() const {
    // A single section marked noStart means content that never began a section; it counts as no
    // sections, and its own verdict still decides Intact.
    return readable && (sections.empty() || (sections.size() == 1 && sections.front().noStart));
}

JournalFileCheck CheckJournalFile(const std::string& path) {
    JournalFileCheck result;
    FileDescriptor fd =
        NamesStandardInput(path) ? DuplicateStandardInput() : OpenFile(path, O_RDONLY);
    if (!fd) return result;
    // The descriptor is moved into the ProgramFile, which holds it from here on.
    ProgramFile file(std::move(fd), path, 0);
    try {
        result.sections = CheckJournalSections(file);
        result.readable = true;
    } catch (const Failure&) {
        result.sections.clear();  // a read error: the file counts as unreadable
    }
    return result;
}

bool VerifyJournalFromMenu(UtilityContext& context) {
    Session& session = context.session;
    const OpenFileRequest request{{{"Soubory žurnálu", "*.txt"}, {"Všechny soubory", "*.*"}},
                                  "txt",
                                  session.settings.ProgramDir,
                                  "Otevři soubor žurnálu"};
    const std::optional<std::string> path = context.dialogs.ChooseFileToOpen(request);
    if (!path) return false;
    const JournalFileCheck check = CheckJournalFile(*path);
    // This is tested before Intact, so an empty file shows kNoJournalSection rather than the
    // intact message.
    if (check.NoSections()) {
        session.output.ShowMessage(kNoJournalSection, MessageIcon::Exclamation);
        return true;
    }
    const bool intact = check.Intact();
    session.output.ShowMessage(
        intact ? "Soubor žurnálu je v pořádku." : "Soubor žurnálu je porušen.",
        intact ? MessageIcon::Information : MessageIcon::Exclamation);
    return true;
}

int RunVerifyJournal(std::span<const std::string> files, std::FILE* out, std::FILE* err) {
    int code = 0;
    for (const std::string& path : files) {
        const JournalFileCheck check = CheckJournalFile(path);
        if (!check.readable) {
            std::fprintf(err, "kaskom: %s: cannot be read\n", path.c_str());
            code = 2;
            continue;
        }
        if (check.NoSections()) {
            std::fprintf(out, "%s: no sections\n", path.c_str());
            // A noStart section that is not intact still makes the code 1; an empty file leaves
            // the code as it is.
            if (!check.Intact() && code == 0) code = 1;
            continue;
        }
        for (const SectionCheck& section : check.sections) {
            const std::string added =
                section.added.empty() ? std::string() : "Přidáno " + section.added + ": ";
            std::fprintf(out, "%s:%llu: %s%s\n", path.c_str(),
                         static_cast<unsigned long long>(section.line), added.c_str(),
                         VerdictText(section));
        }
        // 1 is set only over 0, so a 2 from an earlier unreadable file is kept.
        if (!check.Intact() && code == 0) code = 1;
    }
    return code;
}

}  // namespace kaskom
