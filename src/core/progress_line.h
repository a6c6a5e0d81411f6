// ProgressLine: the one line a transfer rewrites in place on a terminal.
//
//   /20-00/11/  12 blocks  11.3 KiB  1.9 KiB/s  0:06
//   /10-00/  5 blocks  4.9 KiB  1.2 KiB/s  0:04  [#######.............]  35%  0:07 left
//
// The command text, blocks and bytes so far, the rate and the elapsed time; a transfer that
// knows its total (sending) adds a bar with the share done and the time left at the rate
// so far. The text is cut to the
// terminal's width, the command first, so that the line never wraps (a wrapped line could
// not be rewritten by a carriage return). Pure formatting: HeadlessOutput decides where and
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
