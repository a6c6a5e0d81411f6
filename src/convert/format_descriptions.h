// Format descriptions read from the register (special command "/90-..."): the blocks of
// work01.tmp as lines of the data file.
#pragma once

namespace kaskom {

struct Session;

/// Turns the blocks of work01.tmp into the lines of the data file, one format description
/// a line ("/" four characters "/" then 87 fields). A malformed block raises 46 (places 1 to
/// 6: STX, sequence digit, slashes and name) or 63 (place 1: a name that is not four
/// characters; 2 to 22: the file ends inside the fields or the block end).
void ConvertFormatDescriptions(Session& session);

}  // namespace kaskom
