// ProgressLine: the one line a transfer rewrites in place on a terminal.
//
//   /20-00/11/  12 blocks  11.3 KiB  1.9 KiB/s  0:06
//   /10-00/  5 blocks  4.9 KiB  1.2 KiB/s  0:04  [#######.............]  35%  0:07 left
//
// The command text, blocks and bytes so far, the rate and the elapsed time; a transfer that
// knows its total (sending) adds a bar with the share done and the time left at the rate
// so far. The line never wraps (a wrapped line could not be rewritten by a carriage return):
// on a narrow terminal the command stays whole and the rest gives way, the bar narrowing
// first, then the bar, the block count, the rate and the elapsed time going; only a terminal
// too narrow for the command and the share done cuts the command at its end. A 10-character
// command with everything fits 80 columns:
//
//   /20-00/D6/  1234 blocks  1.2 MiB  12.3 KiB/s  12:34  [#####.....]  35%  12:34 left Pure
//   formatting: HeadlessOutput decides where and
// when it is drawn.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "core/output.h"

namespace kaskom {

/// The progress line for `progress` after `elapsed`, at most `width` - 1 columns.
std::string FormatProgressLine(const TransferProgress& progress, std::chrono::milliseconds elapsed,
                               std::size_t width);

}  // namespace kaskom
