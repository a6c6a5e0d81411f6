// SetHeader: the header of one data set, as the register sends it and as the ".fds" file
// (HeaderFile) keeps it beside the data file.
//
// Its 87 fields are upper-case hex text: two file codes, the record capacity, the set number,
// three carried fields and 80 field sizes. ApplyMode derives the mode and file code, and the
// record length is the sum of the field sizes. FormatHeaderLine gives the HeaderFile line and
// HeaderDigits the digits of a header block; ReadHeaderFile (header_file.h) parses the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kaskom {

/// Number of fields, and the widths in hex digits of the seven before the field sizes.
inline constexpr std::size_t kSetHeaderFields = 87;
inline constexpr std::size_t kLeadingHeaderFields = 7;
inline constexpr std::array<std::size_t, kLeadingHeaderFields> kLeadingFieldWidths = {2, 2, 4, 2,
                                                                                      4, 2, 2};
/// Digits of a header block after "/HDR1/": 18 of the leading fields and 80 sizes of two.
inline constexpr std::size_t kHeaderDigits = 178;

struct SetHeader {
    std::string RecordFileCode;  ///< field 1: file code in record mode, "00" in stream mode
    std::string StreamFileCode;  ///< field 2: file code in stream mode, "00" in record mode
    std::string RecordCapacity;  ///< field 3: records the register's file has room for
    std::string Carried4;        ///< field 4: not interpreted, carried unchanged
    std::string Carried5;        ///< field 5: not interpreted, carried unchanged
    std::string SetNumber;       ///< field 6: "01" for the first set of a transfer
    std::string Carried7;        ///< field 7: not interpreted, carried unchanged
    std::array<std::string, 80> FieldSizes;  ///< fields 8 to 87: byte length of group k

    // Derived while the header is current.
    bool StreamMode = true;          ///< kept from the previous header when no code is "00"
    std::string FileCode;            ///< the code of the mode in force
    std::uint32_t RecordLength = 0;  ///< sum of the field sizes, in bytes
};

/// Field `index` (0 to 86, in header order).
std::string& HeaderField(SetHeader& header, std::size_t index);
const std::string& HeaderField(const SetHeader& header, std::size_t index);

/// The mode rule: field 1 "00" selects stream mode (code from field 2), then field 2 "00"
/// selects record mode (code from field 1). With neither, the mode stays as it was and the
/// code is taken from that mode's field.
void ApplyMode(SetHeader& header);

/// The value of a size field; one too long for 32 bits saturates (it never fits a buffer).
/// A character that is not a hex digit raises 25/1.
std::uint32_t FieldSizeValue(const std::string& size);

/// Sets RecordLength from the field sizes (saturating, see FieldSizeValue).
void ComputeRecordLength(SetHeader& header);

/// The HeaderFile line: the fields separated by "," and CR LF at the end.
std::string FormatHeaderLine(const SetHeader& header);

/// The fields without separators, as a header block carries them after "/HDR1/".
std::string HeaderDigits(const SetHeader& header);

}  // namespace kaskom
