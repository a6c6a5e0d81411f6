// Tab-separated text: cell ranges on the clipboard, as spreadsheets put them there.
//
// LibreOffice Calc and Excel copy a block of cells as one line per row, the cells of a row
// separated by tabs, each line ended by a line end (CR LF from Excel, LF from Calc). A cell
// that holds a tab, a line end or a double quote is written between double quotes, with its
// quotes doubled. ParseTabSeparated reads that form (quoted or not, either line end, a last
// line with or without its end); FormatTabSeparated writes it with LF line ends and quotes
// only where needed. The text is UTF-8 both ways. Nothing here raises.
//
//   const CellGrid grid = ParseTabSeparated("1\t2\n3\t4\n");   // {{"1","2"},{"3","4"}}
//   std::string text = FormatTabSeparated(grid);                // "1\t2\n3\t4\n"
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kaskom {

/// Rows of cells; rows may differ in length.
using CellGrid = std::vector<std::vector<std::string>>;

/// The block of cells in `text`; an empty text is no rows.
CellGrid ParseTabSeparated(std::string_view text);

/// `grid` as tab-separated text, every row ended by LF.
std::string FormatTabSeparated(const CellGrid& grid);

}  // namespace kaskom
