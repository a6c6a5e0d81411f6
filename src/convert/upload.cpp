#include "convert/upload.h"

#include <string>

#include "blocks/block_framing.h"
#include "blocks/work_file.h"
#include "convert/header_file.h"
#include "convert/upload_fields.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/session.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

/// Most digits the header block copies from the HeaderFile.
constexpr std::size_t kMaxHeaderBlockDigits = 267;
/// STX, sequence digit, offset, byte count, "0" and the last-block flag.
constexpr std::size_t kStreamPrefix = 12;

std::size_t BlockCapacity(const Session& session) {
    return session.settings.Link == LinkKind::SdCard ? kSdCardBlockCapacity : kSerialBlockCapacity;
}

/// Reads one record line up to its LF (not kept); false at the end of the file.
bool ReadRecordLine(ProgramFile& data, std::string& line) {
    line.clear();
    switch (data.ReadUntil('\n', line, kMaxRecordLine)) {
        case ProgramFile::Scan::Found:
            return true;
        case ProgramFile::Scan::Limit:
            RaiseError(kErrLineTooLong, 1);
        case ProgramFile::Scan::End:
            break;
    }
    if (line.empty()) return false;
    RaiseError(kErrLineUnfinished, 1);
}

/// Writes a record-mode block: body holds the sequence digit, the count, "0" and a flag
/// placeholder, then the records.
void WriteRecordBlock(ProgramFile& work, std::string& body, std::uint32_t records, bool last) {
    body.replace(1, 6, Sprintf("%06X", records));
    body[8] = last ? '1' : '0';
    WriteTextBlock(work, body);
}

/// The whole data file without its LF characters; more than 32768 characters raise 66/3.
std::string ReadStream(ProgramFile& data) {
    std::string stream;
    for (int c = data.ReadByte(); c >= 0; c = data.ReadByte()) {
        if (c == '\n') continue;
        if (stream.size() == kMaxStream) RaiseError(kErrOverflow, 3);
        stream.push_back(static_cast<char>(c));
    }
    return stream;
}

/// Converts items into `digits` (emptied first) until the block is full or the template or
/// the stream ends; returns true for the last block.
bool FillStreamBlock(UploadCursor& cursor, std::string& digits, bool& templateDone) {
    digits.clear();
    for (;;) {
        // The size test comes first: a block closed for size is never the last one, so a
        // stream that ends there is followed by an empty last block.
        if (kStreamPrefix + digits.size() > kStreamBlockLimit) return false;
        // Items that read nothing (P) still follow the end of the stream: they stand for
        // bytes the download skipped, and the register expects them.
        if (templateDone || (cursor.TextConsumed() && !cursor.NextItemReadsNothing())) {
            return true;
        }
        templateDone = UploadItem(cursor, digits) || cursor.TemplateDone();
    }
}

}  // namespace

void BuildHeaderBlock(Session& session, ProgramFile& work) {
    ProgramFile headerFile = OpenProgramFile(session, session.command.DescriptionFileName, 'r');
    std::string body = "1/HDR1/";
    std::size_t copied = 0;
    for (;;) {
        const int c = headerFile.ReadByte();
        if (c < 0) RaiseError(kErrFdsContent, 1);
        if (c == '\r') break;
        if (c == ',') continue;
        if (++copied > kMaxHeaderBlockDigits) RaiseError(kErrFdsContent, 2);
        body.push_back(static_cast<char>(c));
    }
    WriteTextBlock(work, body);
}

void UploadRecordMode(Session& session, ConversionState& state) {
    const std::size_t recordDigits = std::size_t{state.Header.RecordLength} * 2;
    const std::size_t capacity = BlockCapacity(session);
    if (recordDigits == 0 || recordDigits > capacity) RaiseError(kErrOverflow, 2);
    const std::size_t perBlock = capacity / recordDigits;
    SelectFormat(state);

    ProgramFile data = OpenProgramFile(session, session.command.DataFileName, 'r');
    ProgramFile work = OpenProgramFile(session, kSendWorkFile, 'w');
    BuildHeaderBlock(session, work);

    UploadCursor cursor;
    cursor.items = state.ExpandedTemplate;
    cursor.charConversion = session.settings.CharConversion;
    char sequence = '1';
    std::string line;
    std::string body;
    bool more = ReadRecordLine(data, line);
    while (more) {
        sequence = NextSequenceDigit(sequence);
        body.assign(1, sequence);
        body += "00000000";  // record count, "0" and the last-block flag, set when written
        std::uint32_t records = 0;
        while (more && records < perBlock) {
            cursor.text = line;
            cursor.textPos = 0;
            cursor.itemPos = 0;
            const std::size_t recordStart = body.size();
            while (!cursor.TemplateDone() && !UploadItem(cursor, body)) {
            }
            // Every record has the header's length: bytes the template does not cover are
            // zero, template bytes past the record are dropped.
            body.resize(recordStart + recordDigits, '0');
            ++records;
            more = ReadRecordLine(data, line);
        }
        WriteRecordBlock(work, body, records, !more);
    }
    work.Close();
}

void UploadStreamMode(Session& session, ConversionState& state) {
    SelectFormat(state);
    ProgramFile data = OpenProgramFile(session, session.command.DataFileName, 'r');
    ProgramFile work = OpenProgramFile(session, kSendWorkFile, 'w');
    BuildHeaderBlock(session, work);

    const std::string stream = ReadStream(data);

    UploadCursor cursor;
    cursor.text = stream;
    cursor.items = state.ExpandedTemplate;
    cursor.streamMode = true;
    cursor.charConversion = session.settings.CharConversion;
    char sequence = '1';
    std::size_t offset = 0;
    bool templateDone = cursor.TemplateDone();
    std::string digits;
    for (;;) {
        const bool last = FillStreamBlock(cursor, digits, templateDone);
        sequence = NextSequenceDigit(sequence);
        const std::size_t bytes = digits.size() / 2;
        // Offsets and counts travel as four hex digits.
        if (offset + bytes > 0xFFFF) RaiseError(kErrOverflow, 3);
        std::string body(1, sequence);
        body += Sprintf("%04X%04X0%c", static_cast<unsigned>(offset), static_cast<unsigned>(bytes),
                        last ? '1' : '0');
        body += digits;
        WriteTextBlock(work, body);
        offset += bytes;
        if (last) break;
    }
    work.Close();
}

void PrepareUpload(Session& session, ConversionState& state) {
    ReadHeaderFile(session, state.Header);
    if (state.Header.StreamMode) {
        UploadStreamMode(session, state);
    } else {
        UploadRecordMode(session, state);
    }
}

}  // namespace kaskom
