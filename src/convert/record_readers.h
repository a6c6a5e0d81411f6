// Record readers: take the records of a download out of work01.tmp into the record buffer.
//
// The serial link stores text blocks (STX, sequence digit, block fields, hex data, checksum,
// CR); the SD-card link stores the card data file itself, binary. Record mode reads one block
// (serial) or one record (SD card) per call and tells how many records it delivered; stream
// mode loads the whole stream at once. Every reader fills ConversionState::RecordBuffer from
// its start and never holds more than 32768 hex digits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/conversion_state.h"
#include "core/program_file.h"

namespace kaskom {

/// Serial record mode: one data block into the buffer; RecordsInBlock is its record count,
/// and an odd last-block flag sets EndOfSet. Failures: no STX 31/52, sequence digit 41/1,
/// the file ending inside the block 31/53, a count that is not hex 25/1, records that do not
/// fit in the buffer 66/3.
/// The journal conversion reads the same blocks with its own places (STX 31/53, sequence
/// digit 41/6).
void ReadSerialRecordBlock(ConversionState& state, ProgramFile& work, std::uint32_t stxPlace = 52,
                           std::uint32_t sequencePlace = 1);

/// Serial stream mode: the data of every block up to the one with the last-block flag.
/// Returns the number of hex digits loaded. Failures: no STX 31/9, sequence digit 41/5, more
/// digits announced than the work file holds 31/10, more than 32768 digits 31/11, the file
/// ending inside a block 31/12, a byte count that is not hex 25/1.
std::size_t LoadSerialStream(ConversionState& state, ProgramFile& work);

/// SD card record mode: at `limit` sets EndOfSet and delivers nothing; otherwise one record
/// of the header's record length as hex digits (RecordsInBlock 1). A record that would end
/// beyond `limit` raises 35/54, one longer than the buffer 66/2. For a journal command the
/// record must be followed by CR (else 35/64) and LF (else 35/65).
void ReadRecordAsHex(ConversionState& state, ProgramFile& work, std::uint64_t limit,
                     bool journal = false);

/// SD card stream mode: the rest of the work file as hex digits; returns their number. More
/// than 16384 remaining bytes raise 31/133.
std::size_t LoadRemainingAsHex(ConversionState& state, ProgramFile& work);

}  // namespace kaskom
