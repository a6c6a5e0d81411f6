// Converting the text fields of a data file into record hex digits for an upload.
//
// The ExpandedTemplate says which field comes next: UploadCursor walks it item by item
// over the text (one line of a record-mode file, or the whole stream) and appends the
// record's bytes as hex digits. Each field must have the form the download writes, followed
// by its separator ("," or CR); a field that does not fit raises 59 with the place of the
// check, a malformed B item 54. N and S fields go into the block as they are written, so a
// control character or a byte of 0x80 and above in one raises 59/15 (N) or 59/16 (S)
// before anything is sent. Reading past the end of the text yields NUL characters, which
// no check accepts, so short input fails at the next check.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kaskom {

struct UploadCursor {
    std::string_view text;        ///< the line (record mode) or the stream, LF removed
    std::size_t textPos = 0;      ///< next character of `text` to read
    std::string_view items;       ///< the ExpandedTemplate
    std::size_t itemPos = 0;      ///< start of the next item of `items`
    bool streamMode = false;      ///< chooses the places of unknown items and the P rule
    bool charConversion = false;  ///< pass T and X characters through the upload table

    /// True when the template is done (the next item is the final "C").
    bool TemplateDone() const { return itemPos >= items.size() || items[itemPos] == 'C'; }
    bool TextConsumed() const { return textPos >= text.size(); }
    /// True when the next item takes no text (a P item).
    bool NextItemReadsNothing() const { return itemPos < items.size() && items[itemPos] == 'P'; }
};

/// Converts the item at `cursor.itemPos`, appending its hex digits to `digits`, and moves
/// past it. Returns true when it was the last item of the template.
bool UploadItem(UploadCursor& cursor, std::string& digits);

}  // namespace kaskom
