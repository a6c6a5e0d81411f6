// Text lines for the register's display: the data file of the special command "/92-..." as
// the blocks of work02.tmp.
//
// The text is cut into display lines of exactly 20 characters (a run of line ends ends one
// line, so empty lines vanish; of a longer line the 21st character is dropped and the rest
// starts the next one), each sent as hex, through the character conversion when it is on.
#pragma once

namespace kaskom {

struct Session;

/// The blocks of work02.tmp built from the text of the data file: lines of 20 characters as
/// hex, at most 24 a block, every block written, the last flagged "1"; an empty text gives
/// one empty last block. Failures are those of opening and writing the files.
void BuildTextLineBlocks(Session& session);

}  // namespace kaskom
