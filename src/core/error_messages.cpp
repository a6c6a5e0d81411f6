/*
 * Maps each error code to the text the error end shows, using one fixed table that is searched
 * from its start; a code with no row gives an empty view. The texts are compile-time literals, so
 * a returned view stays valid for the whole run and nothing is copied.
 */
#include "core/error_messages.h"

#include <array>

namespace kaskom {
namespace {

// One row of the table: a code and its literal text, held as a string_view so the whole array can
// be constexpr.
struct ErrorText {
    // The code as raised. Rows run in ascending order, but the lookup is a plain scan and does not
    // depend on that order; if a code appeared twice, its first row would win.
    std::uint32_t code;
    // Stored exactly as written, trailing spaces included; nothing here trims them, and Detail in
    // failure_detail.cpp strips them before showing the text.
    std::string_view text;
};

// Trailing spaces are part of the texts; codes 5 to 11 are padded to 18 characters.
constexpr std::array kErrorTexts = {
    ErrorText{5, "Enquiry send error"},
    ErrorText{6, "Send packet error "},
    ErrorText{7, "Send EOT error    "},
    ErrorText{8, "Receive text error"},
    ErrorText{9, "Send byte error   "},
    ErrorText{10, "Timeout pri prijmu znaku"},
    ErrorText{11, "Timeout           "},
    ErrorText{12, "Neocekavana data na COMu"},
    ErrorText{20, "Received character is not ACK"},
    ErrorText{21, "Received character is not ENQ"},
    ErrorText{23, "Interni chyba programu"},
    ErrorText{25, "Pozadovany znak neni HEXA"},
    ErrorText{26, "Chyba pri zapisu do souboru"},
    ErrorText{29, "Chyba souboru ini"},
    ErrorText{30, "Chyba otevreni souboru"},
    ErrorText{31, "Obecna chyba cteni dat ze souboru"},
    ErrorText{32, "Velikost souboru je nulova"},
    ErrorText{33, "Chyba formatu prijimanych dat "},
    ErrorText{34, "Chyba dat v souboru"},
    ErrorText{35, "Chyba dat v souboru"},
    ErrorText{38, "Pokladna se nehlasi"},
    ErrorText{40, "Check sum error"},
    ErrorText{41, "Chyba posloupnosti prijimanych dat"},
    ErrorText{42, "Chyba pri odesilani bloku dat"},
    ErrorText{43, "Neni co odeslat z pracovniho souboru"},
    ErrorText{44, "Chyba formatu pracovniho souboru"},
    ErrorText{45, "Chyba formatu souboru STATUS "},
    ErrorText{46, "Chyba formatu dat v prac. souboru pro fds.dat"},
    ErrorText{47, "Jina chyba pri prijmu znaku "},
    ErrorText{48, "Error I/O pending"},
    ErrorText{50, "Chyba prikazoveho souborku"},
    ErrorText{51, "Chyba obsahu prikazoveho souborku"},
    ErrorText{52, "Chyba obsahu fds souboru"},
    ErrorText{53, "Chyba prikazoveho paketu CMD souboru"},
    ErrorText{54, "Neocekavany znak v datech"},
    ErrorText{55, "Chyba obsahu formatoveho souboru"},
    ErrorText{56, "Nenalezen vhodny format"},
    ErrorText{57, "Prilis dlouhy radek v datovem souboru"},
    ErrorText{58, "Datovy soubor konci uvnitr radku"},
    ErrorText{59, "Chyba obsahu datoveho souboru"},
    ErrorText{60, "Chyba pri kopirovani souboru"},
    ErrorText{61, "Chyba pri prejmenovani souboru"},
    ErrorText{62, "Chyba formatu dat, znak neni ASCII"},
    ErrorText{63, "Chyba formatu dat, neni HDR"},
    ErrorText{64, "Jina chyba, treba meze poli pri vypoctu"},
    ErrorText{65, "Chyba pri ruseni souboru"},
    ErrorText{66, "Preteceni velikosti souboru nebo dat"},
    ErrorText{67, "Beh programu prerusen"},
    ErrorText{70, "Tohle cmd neumim zatim zpracovat"},
    ErrorText{71, "Chyba parametru funkce"},
    ErrorText{72, "Failed to create event for thread!"},
    ErrorText{73, "Chyba pri alokaci pameti."},
    ErrorText{74, "Chyba v souboru el. zurnalu"},
    ErrorText{76, "Nenalezen znak v konverzni tabulce"},
    ErrorText{77, "Chyba v souboru transakci"},
    ErrorText{78, "Chyba stažení souborů pro určení verze"},
    ErrorText{89, "Chyba pri prepisu cmd souboru"},
    ErrorText{90, "Chybne cislo terminalu"},
    ErrorText{91, "Nepodarilo se navazat komunikaci"},
    ErrorText{92, "Chyba otevreni COMu"},
    ErrorText{93, "Chyba komunikace s modemem"},
    ErrorText{99, "Dosud nezpracovany popis chyby"},
    ErrorText{100, "Interni chyba - chyba interni funkce"},
    ErrorText{102, "Sit - chyba otevreni WSAStartup"},
    ErrorText{103, "Sit - chyba socketu "},
    ErrorText{104, "Sit - nelze aktivovat knihovnu "},
    ErrorText{105, "Sit - chyba odeslani dat"},
    ErrorText{106, "Sit - chyba prijmu dat "},
    ErrorText{107, "Chyba vytvoreni threadu "},
    ErrorText{108, "Sit - chyba kontrolniho souctu  "},
    ErrorText{109, "Sit - chyba programu "},
    ErrorText{110, "Sit - timeout socketu "},
    ErrorText{111, "Sit - chyba sekvence dat "},
    ErrorText{112, "Sit - chyba obsahu prijateho bloku dat "},
    ErrorText{113, "Sit - chyba na konci odesilani ALLRAM "},
    ErrorText{114, "Chyba vytvoreni dialogu "},
    ErrorText{120, "Nenalezeno žádné USB zařízení"},
    ErrorText{121, "Nenalezena žádná pokladna na USB portech "},
    ErrorText{122, "Chyba USB při přihlašování pokladny"},
    ErrorText{123, "Chyba USB při úvodní komunikaci"},
    ErrorText{124, "Chyba příjmu bloku dat na USB"},
    ErrorText{125, "Žurnál je prázdný"},
    ErrorText{126, "Timeout při příjmu bloku dat z USB"},
    ErrorText{127, "Timeout při odeslání bloku dat na USB"},
    ErrorText{128, "Chybné jméno souboru"},
    ErrorText{129, "Příliš fragmentovaný blok"},
    ErrorText{199, "Možná máte povoleno jen čtení z pokladny."},
    ErrorText{200, "Chyba při inicializaci komunikace s kartou"},
    ErrorText{201, "Chyba obsahu SD karty"},
    ErrorText{202, "Chyba cmd pro SD kartu - adresa obsahuje písmeno jednotky"},
    // Outside the numbered table: an internal misuse such as an unknown file mode.
    ErrorText{500, "Interni chyba - spatny parametr"},
};

}  // namespace

// Linear search that returns the first row whose code matches. For example, 92 returns its row's
// text, while 75 (kErrSerialThread, which has no row) and 0 both fall through to the empty result.
std::string_view ErrorMessage(std::uint32_t code) {
    for (const ErrorText& entry : kErrorTexts) {
        // A view into the static literal, never a copy, so a caller may keep it after this call
        // returns.
        if (entry.code == code) return entry.text;
    }
    // The empty view is what callers test with empty() before they add a text; Detail, for
    // example, then shows only "error N, place M".
    return {};
}

}  // namespace kaskom
