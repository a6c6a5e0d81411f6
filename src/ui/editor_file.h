// Loading and saving the editor's files: CP1250 bytes on disk, at most 32000 of them.
//
// LoadEditorFile reads a file of at most kEditorTextLimit bytes; one that starts with a
// UTF-16 byte-order mark (either byte order) is converted to CP1250. SaveEditorFile writes
// the bytes under a temporary name and renames them over the old file, so that a failed save
// leaves the old file as it was. The editor shows lines without their line ends: the file's
// own line end (CR LF, LF or CR) is remembered and written back on save.
//
//   LoadedFile f = LoadEditorFile(path);         // f.result, f.text (CP1250)
//   std::string shown = ToEditorLines(f.text);   // "\n" between lines
//   SaveEditorFile(path, FromEditorLines(shown, DetectLineEnd(f.text)));
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kaskom {

/// Longest editor text, in bytes of the file.
inline constexpr std::size_t kEditorTextLimit = 32000;

enum class LoadResult {
    Loaded,
    CannotOpen,  ///< the window shows "Nemohu otevřít soubor %s!"
    TooLarge,    ///< more than kEditorTextLimit bytes: "Soubor je prilis velky."
};

struct LoadedFile {
    LoadResult result = LoadResult::CannotOpen;
    std::string text;  ///< CP1250 bytes as in the file (UTF-16 converted)
};

/// Reads the file at `path` (a full path). Returns a verdict; never raises.
LoadedFile LoadEditorFile(const std::string& path);

/// Replaces the file at `path` with `bytes` through a temporary file. True when every byte
/// was written and the file renamed into place; false leaves the old file unchanged.
bool SaveEditorFile(const std::string& path, std::string_view bytes);

/// Bytes after a UTF-16 mark (FF FE little-endian, FE FF big-endian) as CP1250; other bytes
/// unchanged.
std::string FromUtf16IfMarked(std::string_view bytes);

enum class LineEnd { CrLf, Lf, Cr };

/// The line end of the first line that has one; CR LF when there is none.
LineEnd DetectLineEnd(std::string_view bytes);
/// Every CR LF, CR and LF as "\n".
std::string ToEditorLines(std::string_view bytes);
/// Every "\n" as `lineEnd`.
std::string FromEditorLines(std::string_view text, LineEnd lineEnd);

}  // namespace kaskom
