/*
 * Maps header field numbers onto SetHeader members, derives the mode and the record length, and
 * renders a header as a HeaderFile line or as a header block's digits. Indices 0 to 6 name the
 * leading members and 7 to 86 the FieldSizes array, so both formatters can walk all 87 fields in
 * order through HeaderField.
 */
#include "convert/set_header.h"

#include <limits>

#include "blocks/hex.h"

namespace kaskom {

std::string& HeaderField(SetHeader& header, std::size_t index) {
    switch (index) {
        case 0:
            return header.RecordFileCode;
        case 1:
            return header.StreamFileCode;
        case 2:
            return header.RecordCapacity;
        case 3:
            return header.Carried4;
        case 4:
            return header.Carried5;
        case 5:
            return header.SetNumber;
        case 6:
            return header.Carried7;
        default:
            // Index 7 is FieldSizes[0]; at() throws std::out_of_range from index 87 on.
            return header.FieldSizes.at(index - kLeadingHeaderFields);
    }
}

const std::string& HeaderField(const SetHeader& header, std::size_t index) {
    return HeaderField(const_cast<SetHeader&>(header), index);
}

void ApplyMode(SetHeader& header) {
    // Both tests run in order, so when both codes are "00" the second wins: record mode with
    // FileCode "00".
    if (header.RecordFileCode == "00") header.StreamMode = true;
    if (header.StreamFileCode == "00") header.StreamMode = false;
    header.FileCode = header.StreamMode ? header.StreamFileCode : header.RecordFileCode;
}

std::uint32_t FieldSizeValue(const std::string& size) {
    const std::uint32_t value = HexToNumber(size);  // checks every digit
    // Leading zeros do not count toward the width: "000000001" gives 1, while "100000000" (nine
    // significant digits) saturates. An all-zero string gives 0.
    std::size_t significant = size.find_first_not_of('0');
    if (significant == std::string::npos) return 0;
    if (size.size() - significant > 8) return std::numeric_limits<std::uint32_t>::max();
    return value;
}

void ComputeRecordLength(SetHeader& header) {
    std::uint64_t length = 0;
    // Summed in 64 bits, since 80 sizes of up to 0xFFFFFFFF cannot overflow it; only the result is
    // clamped.
    for (const std::string& size : header.FieldSizes) length += FieldSizeValue(size);
    header.RecordLength = length > std::numeric_limits<std::uint32_t>::max()
                              ? std::numeric_limits<std::uint32_t>::max()
                              : static_cast<std::uint32_t>(length);
}

std::string FormatHeaderLine(const SetHeader& header) {
    std::string line;
    for (std::size_t i = 0; i < kSetHeaderFields; ++i) {
        if (i > 0) line.push_back(',');
        line += HeaderField(header, i);
    }
    line += "\r\n";
    return line;
}

std::string HeaderDigits(const SetHeader& header) {
    std::string digits;
    for (std::size_t i = 0; i < kSetHeaderFields; ++i) digits += HeaderField(header, i);
    return digits;
}

}  // namespace kaskom
