/*
 * Fills the conversion state's record buffer with hex digits, two per byte, from a work file.
 * Serial data comes in blocks opened by STX and a sequence digit, read one block at a time or all
 * at once. SD card data is raw bytes, read one record at a time or as the whole rest of the file.
 * Each reader checks sizes against the buffer and the file.
 */
#include "convert/record_readers.h"

#include <array>

#include "blocks/block_framing.h"
#include "blocks/hex.h"
#include "blocks/work_file.h"
#include "core/error.h"
#include "core/error_messages.h"

namespace kaskom {
namespace {

// STX and the expected sequence digit of the next block.
void ReadBlockStart(ConversionState& state, ProgramFile& work, std::uint32_t stxPlace,
                    std::uint32_t sequencePlace) {
    if (work.ReadByte() != kStx) RaiseError(kErrFileRead, stxPlace);
    if (work.ReadByte() != state.ExpectedSequence) RaiseError(kErrSequence, sequencePlace);
    state.ExpectedSequence = NextSequenceDigit(state.ExpectedSequence);
}

// `count` characters of the block; the end of the file raises 31/place.
std::string ReadBlockChars(ProgramFile& work, std::size_t count, std::uint32_t place) {
    std::string text(count, '\0');
    // A short read means the file ended inside the block.
    if (work.Read(text) != count) RaiseError(kErrFileRead, place);
    return text;
}

// The rest of the block up to and including CR (or the end of the file).
void SkipToBlockEnd(ProgramFile& work) {
    // Stops right after CR, so any byte following it is left for the next read.
    for (int c = work.ReadByte(); c >= 0 && c != '\r'; c = work.ReadByte()) {
    }
}

bool IsLastBlockFlag(char flag) {
    // Only the low bit counts: '1' (0x31) ends the set, '0' does not.
    return (static_cast<unsigned char>(flag) & 1) != 0;
}

void CheckRecordFits(const ConversionState& state) {
    if (std::uint64_t{state.Header.RecordLength} * 2 > kRecordBufferSize)
        RaiseError(kErrOverflow, 2);
}

}  // namespace

void ReadSerialRecordBlock(ConversionState& state, ProgramFile& work, std::uint32_t stxPlace,
                           std::uint32_t sequencePlace) {
    ReadBlockStart(state, work, stxPlace, sequencePlace);
    const std::string fields = ReadBlockChars(work, 8, 53);  // 4 unused, count, "0", flag
    // Characters 4 and 5 are the record count in hex; with "05" and 30-byte records the block
    // carries 300 digits.
    const std::uint32_t count = HexToNumber(std::string_view(fields).substr(4, 2));
    const std::uint64_t digits = std::uint64_t{count} * state.Header.RecordLength * 2;
    // Checked before resizing, so an oversized count never grows the buffer.
    if (digits > kRecordBufferSize) RaiseError(kErrOverflow, 3);
    state.RecordBuffer.resize(digits);
    if (work.Read(state.RecordBuffer) != digits) RaiseError(kErrFileRead, 53);
    SkipToBlockEnd(work);
    state.RecordsInBlock = count;
    // Only a last block sets EndOfSet; the caller clears it before its loop.
    if (IsLastBlockFlag(fields[7])) state.EndOfSet = true;
}

std::size_t LoadSerialStream(ConversionState& state, ProgramFile& work) {
    state.RecordBuffer.clear();
    const std::uint64_t workSize = work.Size();
    for (;;) {
        ReadBlockStart(state, work, 9, 5);
        const std::string fields = ReadBlockChars(work, 10, 12);  // offset, count, "0", flag
        // Characters 4 to 7 count bytes, not records: "001E" is 30 bytes, so 60 digits.
        const std::uint64_t digits = std::uint64_t{HexToNumber(fields.substr(4, 4))} * 2;
        const std::uint64_t total = state.RecordBuffer.size() + digits;
        // The digits so far and this block's are all characters of the work file, so together they
        // cannot exceed its size.
        if (total > workSize) RaiseError(kErrFileRead, 10);
        if (total > kRecordBufferSize) RaiseError(kErrFileRead, 11);
        AppendToRecordBuffer(state, ReadBlockChars(work, digits, 12), 31, 11);
        SkipToBlockEnd(work);
        // Returns the number of digits gathered over all blocks.
        if (IsLastBlockFlag(fields[9])) return state.RecordBuffer.size();
    }
}

void ReadRecordAsHex(ConversionState& state, ProgramFile& work, std::uint64_t limit, bool journal) {
    state.RecordBuffer.clear();
    state.RecordsInBlock = 0;
    // At or past the limit the set ends with an empty buffer and no records, so a caller's record
    // loop adds nothing.
    if (work.Tell() >= limit) {
        state.EndOfSet = true;
        return;
    }
    CheckRecordFits(state);
    const std::uint32_t length = state.Header.RecordLength;
    // Records of no length would never use up the data that is left.
    if (length == 0) RaiseError(kErrFileData, 55);
    if (work.Tell() + length > limit) RaiseError(kErrFileData, 54);
    for (std::uint32_t i = 0; i < length; ++i) {
        const int byte = work.ReadByte();
        if (byte < 0) RaiseError(kErrFileData, 54);  // the limit lies beyond the end of the file
        AppendByteHex(state.RecordBuffer, static_cast<std::uint8_t>(byte));
    }
    // Journal records on an SD card are each followed by CR LF, which must also lie within the
    // limit.
    if (journal) {
        if (work.ReadByte() != '\r') RaiseError(kErrFileData, 64);
        if (work.ReadByte() != '\n') RaiseError(kErrFileData, 65);
        if (work.Tell() > limit) RaiseError(kErrFileData, 54);
    }
    state.RecordsInBlock = 1;
}

std::size_t LoadRemainingAsHex(ConversionState& state, ProgramFile& work) {
    state.RecordBuffer.clear();
    const std::uint64_t size = work.Size();
    // A position past the end counts as nothing left.
    const std::uint64_t remaining = size > work.Tell() ? size - work.Tell() : 0;
    if (remaining * 2 > kRecordBufferSize) RaiseError(kErrFileRead, 133);
    std::array<char, 4096> chunk;
    while (const std::size_t n = work.Read(chunk)) {
        if (state.RecordBuffer.size() + 2 * n > kRecordBufferSize) RaiseError(kErrFileRead, 133);
        for (std::size_t i = 0; i < n; ++i) {
            AppendByteHex(state.RecordBuffer, static_cast<std::uint8_t>(chunk[i]));
        }
    }
    return state.RecordBuffer.size();
}

}  // namespace kaskom
