#include "ui/tab_separated.h"

namespace kaskom {
namespace {

/// Reads one quoted cell starting at the quote at `pos`; leaves `pos` after the closing
/// quote (or at the end of a text whose closing quote is missing).
std::string QuotedCell(std::string_view text, std::size_t& pos) {
    std::string cell;
    ++pos;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c != '"') {
            cell += c;
        } else if (pos < text.size() && text[pos] == '"') {
            cell += '"';
            ++pos;
        } else {
            break;
        }
    }
    return cell;
}

bool LineEndAt(std::string_view text, std::size_t pos) {
    return text[pos] == '\n' || text[pos] == '\r';
}

/// Moves past the line end at `pos` (CR LF, LF or CR).
void SkipLineEnd(std::string_view text, std::size_t& pos) {
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
    ++pos;
}

}  // namespace

CellGrid ParseTabSeparated(std::string_view text) {
    CellGrid grid;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::vector<std::string> row;
        while (true) {
            std::string cell;
            if (pos < text.size() && text[pos] == '"') {
                cell = QuotedCell(text, pos);
            }
            // Text after a closing quote, or an unquoted cell, runs to the tab or line end.
            while (pos < text.size() && text[pos] != '\t' && !LineEndAt(text, pos)) {
                cell += text[pos++];
            }
            row.push_back(std::move(cell));
            if (pos < text.size() && text[pos] == '\t') {
                ++pos;
                continue;
            }
            if (pos < text.size()) SkipLineEnd(text, pos);
            break;
        }
        grid.push_back(std::move(row));
    }
    return grid;
}

std::string FormatTabSeparated(const CellGrid& grid) {
    std::string text;
    for (const auto& row : grid) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) text += '\t';
            const std::string& cell = row[i];
            if (cell.find_first_of("\t\r\n\"") == std::string::npos) {
                text += cell;
                continue;
            }
            text += '"';
            for (const char c : cell) {
                if (c == '"') text += '"';
                text += c;
            }
            text += '"';
        }
        text += '\n';
    }
    return text;
}

}  // namespace kaskom
