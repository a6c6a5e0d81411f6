/*
 * Writes one journal section. The constructor writes the opening and remembers where the signed
 * part starts. AddRecord decodes each 60-digit record into a separator line or a framed text line.
 * Finish signs everything written since that start. announced_ carries a control record's count of
 * text records across calls.
 */
#include "convert/journal_section.h"

#include <array>
#include <string>

#include "blocks/block_framing.h"
#include "blocks/hex.h"
#include "blocks/work_file.h"
#include "convert/char_tables.h"
#include "convert/journal_digest.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/session.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

constexpr std::string_view kSeparatorLine = "|------------------------------|\r\n";
constexpr std::string_view kErrorMarkerLine = "|------ MISTO S CHYBOU ! ------|\r\n";

}  // namespace

JournalSection::JournalSection(Session& session, ProgramFile& journal, const std::tm& now)
    : session_(session), journal_(journal) {
    journal_.Write("\r\n");
    journal_.WriteByte(static_cast<std::uint8_t>(kStx));
    // "Přidáno" in CP1250: the journal file is CP1250 text.
    journal_.Write(
        Sprintf("P\xF8id\xE1no %02u.%02u.%04u, %02u:%02u\r\n", static_cast<unsigned>(now.tm_mday),
                static_cast<unsigned>(now.tm_mon + 1), static_cast<unsigned>(now.tm_year + 1900),
                static_cast<unsigned>(now.tm_hour), static_cast<unsigned>(now.tm_min)));
    journal_.Write("\r\n");
    // Everything from here to the end of the file at Finish time is signed.
    signedStart_ = journal_.Tell();
}

void JournalSection::AddRecord(std::string_view hexDigits) {
    // Digits beyond the first 60 are ignored.
    if (hexDigits.size() < 2 * kJournalRecordLength) RaiseError(kErrParameter, 2);
    std::array<std::uint8_t, kJournalRecordLength> bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = HexPairToByte(hexDigits[2 * i], hexDigits[2 * i + 1]);
    }
    if (bytes[26] == 0x01 && bytes[27] == 0x02) {
        AddControlRecord(bytes.data());
    } else {
        AddTextRecord(bytes.data());
    }
}

void JournalSection::AddControlRecord(const std::uint8_t* bytes) {
    // A nonzero count means the previous control record announced a different number of text
    // records than arrived, a surplus as well as a shortfall.
    if (announced_ != 0) {
        journal_.Write(kErrorMarkerLine);
        if (session_.settings.Debug) {
            session_.output.ShowMessage("Elektronický žurnál obsahuje chybu.",
                                        MessageIcon::Exclamation);
        }
    }
    // The number field counts the control record itself as well.
    announced_ = std::int64_t{bytes[28]} << 8 | bytes[29];
    // Bytes 28 and 29 form a big-endian count: 00 05 gives 5, leaving 4 text records expected.
    --announced_;
    std::string line(kSeparatorLine);
    if (session_.settings.ExtendJournal || session_.settings.Debug) {
        // Puts byte 0's two hex digits over the second and third dashes.
        line.replace(2, 2, ByteToHex(bytes[0]));
    }
    journal_.Write(line);
}

void JournalSection::AddTextRecord(const std::uint8_t* bytes) {
    const bool convert = session_.settings.CharConversion;
    std::string line = "|";
    for (std::size_t i = 0; i < kJournalRecordLength; ++i) {
        std::uint8_t c = bytes[i];
        if (convert) {
            c = ToPcChar(c);
            // With conversion on, only a 0xFF result becomes a space; without it, raw 0x00 and
            // 0xFF bytes do.
            if (c == 0xFF) c = ' ';
        } else if (c == 0x00 || c == 0xFF) {
            c = ' ';
        }
        line.push_back(static_cast<char>(c));
    }
    line += "|\r\n";
    journal_.Write(line);
    // Goes below zero when more text records arrive than announced, which the next control record
    // then marks.
    --announced_;
}

void JournalSection::Finish() {
    const std::string signature = SignJournal(journal_, signedStart_);
    // Signing read to the end of the file; the trailer is written there.
    journal_.Seek(journal_.Size());
    journal_.WriteByte(static_cast<std::uint8_t>(kStx));
    journal_.Write("Signature:\r\n");
    journal_.Write(signature);
    journal_.Write("\r\n");
}

}  // namespace kaskom
