// Upload conversion: a data file and its HeaderFile become the blocks of work02.tmp.
//
// The link sends work02.tmp block by block: first the header block built from the
// HeaderFile, then data blocks. In record mode every line of the data file is one record and
// a block holds as many whole records as fit in 992 hex digits (serial link) or 2888 (SD
// card); in stream mode the whole file is one stream of fields, cut into blocks of about
// 866 characters. Links call PrepareUpload, which reads the HeaderFile and picks the mode.
#pragma once

#include <cstddef>

#include "convert/conversion_state.h"
#include "core/program_file.h"

namespace kaskom {

struct Session;

/// Hex digits of records in one record-mode block, by link.
inline constexpr std::size_t kSerialBlockCapacity = 992;
inline constexpr std::size_t kSdCardBlockCapacity = 2888;
/// A stream-mode block is closed after the item that makes it longer than this (STX to its
/// last data digit).
inline constexpr std::size_t kStreamBlockLimit = 866;
/// Longest record line before its LF, and longest stream without its LF characters.
inline constexpr std::size_t kMaxRecordLine = 1000;
inline constexpr std::size_t kMaxStream = 32768;

/// Writes the header block (sequence digit "1", "/HDR1/", the HeaderFile's digits) to
/// `work`. The HeaderFile ending before its CR raises 52/1, more than 267 digits 52/2.
void BuildHeaderBlock(Session& session, ProgramFile& work);

/// Creates work02.tmp from the current command's data file in record mode. Failures: 57/1
/// a line longer than 1000 characters, 58/1 the file ending inside a line, 59 and 54 the
/// field checks, 66/2 records that do not fit in one block (or of length 0).
void UploadRecordMode(Session& session, ConversionState& state);

/// Creates work02.tmp from the current command's data file in stream mode. A stream of
/// more than 32768 characters (LF not counted), or one whose bytes pass offset FFFF,
/// raises 66/3.
void UploadStreamMode(Session& session, ConversionState& state);

/// The conversion half of every upload: ReadHeaderFile, then UploadRecordMode or
/// UploadStreamMode by the header's mode. The link sends work02.tmp afterwards.
void PrepareUpload(Session& session, ConversionState& state);

}  // namespace kaskom
