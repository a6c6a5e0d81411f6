// CardFileTable: the names of the register's files on its SD card, by register file code.
//
// A download from the card (command digit 2) names its file by the code after the second
// "/" of the command ("/20-00/D6/" is the tax table, "Taxtb"); the card holds it as
// name + ".sda" with its description in name + ".fdc". Codes without a file give "".
#pragma once

#include <cstdint>
#include <string_view>

namespace kaskom {

std::string_view CardFileName(std::uint8_t fileCode);

}  // namespace kaskom
