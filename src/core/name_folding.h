// File names compared ignoring letter case, non-ASCII letters included.
//
// A name on disk is a string of bytes: UTF-8 on a Linux system, CP1250 when the file came
// from the register's Windows world (an SD card or a share mounted without a UTF-8
// option). A name is read as UTF-8 when its bytes are valid UTF-8 and as CP1250 otherwise;
// both sides are then compared letter by letter with the case of Latin letters folded
// (ASCII, Latin-1 and Latin Extended-A: every letter CP1250 has). So "DAŇ.CMD" typed on a
// UTF-8 terminal finds "daň.cmd" whether its name is stored in UTF-8 or in CP1250.
#pragma once

#include <string>
#include <string_view>

namespace kaskom {

/// The code points of `name`: UTF-8 when valid, otherwise each byte as CP1250.
std::u32string NameCodePoints(std::string_view name);

/// The lower-case form of a Latin letter; any other code point unchanged.
char32_t FoldLatinCase(char32_t codePoint);

/// True when both names are the same ignoring the case of Latin letters (see above).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kaskom
