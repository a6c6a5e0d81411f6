/*
 * Maps a register file code to its card file name through a 256-entry table of string views, built
 * at compile time from the pairs in kNamedFiles.
 */
#include "jobs/card_file_table.h"

#include <array>
#include <utility>

namespace kaskom {
namespace {

constexpr std::pair<std::uint8_t, std::string_view> kNamedFiles[] = {
    {0x01, "Deptdt"},   {0x11, "Pludt"},    {0x12, "Lnkpludt"}, {0x14, "Condmdt"},
    {0x20, "Custdt"},   {0x51, "Clkdt"},    {0x57, "Contdt"},   {0x5A, "Mangdt"},
    {0x5B, "Employee"}, {0x7B, "Scroltxt"}, {0x7C, "Worktmtx"}, {0xA0, "Ejfile"},
    {0xA1, "Logodt"},   {0xA2, "Funcdt"},   {0xA3, "Deptgdt"},  {0xA4, "Plugdt"},
    {0xA5, "Horlygdt"}, {0xA6, "Curdesdt"}, {0xA7, "Fretxtdt"}, {0xA8, "Vptxtdt"},
    {0xA9, "Slptxtdt"}, {0xAA, "Paynmdt"},  {0xAB, "Plmnkydt"}, {0xAC, "Cmbmldt"},
    {0xAE, "Ebltxtdt"}, {0xB2, "Joblocdt"}, {0xB3, "Dirkeydt"}, {0xB4, "Sclkeydt"},
    {0xB5, "Autkeydt"}, {0xB6, "Stcrptdt"}, {0xC1, "Srvpgmtb"}, {0xC3, "Frekeytb"},
    {0xC9, "Trclktb"},  {0xCA, "Trtxttb"},  {0xCE, "Keyatrtb"}, {0xD1, "Optfertb"},
    {0xD2, "Vmpid1tb"}, {0xD3, "Vmpid2tb"}, {0xD4, "Vmpid3tb"}, {0xD6, "Taxtb"},
    {0xD8, "Trantb"},   {0xDA, "Scantb"},   {0xDC, "Thermltb"}, {0xDD, "Sprvstb"},
    {0xDF, "Hpyhortb"}, {0xE1, "Cursymtb"}, {0xE8, "Nplutb"},   {0xEB, "Billnotb"},
    {0xEE, "Tmlog1tb"}, {0xEF, "Tmlog2tb"}, {0xF3, "Prscdtb"},  {0xF4, "Automntb"},
    {0xF5, "Moneytb"},  {0xF7, "Logdevtb"}, {0xF8, "Bnspttb"},  {0xF9, "Rptfmttb"},
    {0xFA, "Hfmntb"},   {0xFB, "Srvsectb"},
};

constexpr std::array<std::string_view, 256> BuildTable() {
    // Value-initialised, so every code without a pair keeps an empty view.
    std::array<std::string_view, 256> table{};
    // A code listed twice would keep the later name.
    for (const auto& [code, name] : kNamedFiles) table[code] = name;
    return table;
}

// The 256 entries cover every std::uint8_t, so CardFileName indexes without a range check; for
// example 0xD6 reads entry 214, and 0x02, which has no pair, gives an empty view.
constexpr std::array<std::string_view, 256> kCardFileTable = BuildTable();

}  // namespace

std::string_view CardFileName(std::uint8_t fileCode) {
    return kCardFileTable[fileCode];
}

}  // namespace kaskom
