/*
 * Turns the records of a journal download into a section appended to the journal file, which is
 * named after the command's data file. ConvertJournal reads one record at a time from an SD card
 * work file, or one block at a time from a serial one. Each 60-digit slice of the record buffer
 * goes to a JournalSection, which is finished once the last record is in.
 */
#include "convert/journal.h"

#include <ctime>

#include "convert/journal_section.h"
#include "convert/record_readers.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/session.h"

namespace kaskom {

std::string JournalFileName(std::string_view dataFileName) {
    // Cuts at the first dot, so "a.b.dat" gives "a.txt".
    const std::size_t dot = dataFileName.find('.');
    if (dot == std::string_view::npos) return std::string(dataFileName) + ".txt";
    return std::string(dataFileName.substr(0, dot + 1)) + "txt";
}

void ConvertJournal(Session& session, ConversionState& state, ProgramFile& work, LinkKind link) {
    if (state.Header.RecordLength != kJournalRecordLength) RaiseError(kErrFileData, 66);
    ProgramFile journal =
        OpenProgramFile(session, JournalFileName(session.command.DataFileName), 'B');
    journal.Seek(journal.Size());

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    JournalSection section(session, journal, local);

    constexpr std::size_t kRecordDigits = 2 * kJournalRecordLength;
    state.EndOfSet = false;
    while (!state.EndOfSet) {
        if (link == LinkKind::SdCard) {
            ReadRecordAsHex(state, work, work.Size(), true);
        } else {
            ReadSerialRecordBlock(state, work, 53, 6);
        }
        const std::string_view records = state.RecordBuffer;
        for (std::uint32_t i = 0; i < state.RecordsInBlock; ++i) {
            section.AddRecord(records.substr(i * kRecordDigits, kRecordDigits));
        }
    }
    section.Finish();
    journal.Close();
    work.Close();
}

}  // namespace kaskom
