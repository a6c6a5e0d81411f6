/*
 * Supplies the built-in help as one constant text. HelpText returns a raw string literal, which
 * has static storage, so callers may keep the pointer for the whole run and never free it. The
 * text is Czech and describes the command line, the INI keys, the command file, the log and status
 * files, the exit codes, the window and the Linux port lookup. Lines are aligned in columns for a
 * fixed-pitch font.
 */
#include "ui/help_text.h"

namespace kaskom {

// Returns the same literal on every call. Nothing is built or translated at run time, so a change
// to the help is an edit of the text below.
const char* HelpText() {
    // The raw literal keeps every space and line break exactly as written. Aligned columns only
    // line up if each line stays within kHelpColumns characters and no tabs are added. The text
    // has no leading newline, because it starts right after the opening delimiter, and it ends
    // with one newline before the closing delimiter. The exit-code section relies on 8-bit
    // truncation: for example, 500 − 256 = 244, so 500, 501 and 502 show as 244, 245 and 246.
    return R"(KASKOM - komunikace s pokladnou ER-A280N/F

Program přenáší data mezi počítačem a pokladnou podle příkazového souboru. Bez příkazového
souboru otevře toto okno; s příkazovým souborem pracuje na pozadí, zapíše výsledek do logu
a do stavových souborů a skončí s návratovým kódem.

PŘÍKAZOVÁ ŘÁDKA
  kaskom [PŘÍKAZOVÝ-SOUBOR] [VOLBY]          (volby mohou stát kdekoli)
  Příkazový soubor se vždy hledá v adresáři programu; bez přípony dostane příponu
  z klíče pripona_cmd (výchozí cmd).
  /d, /d-            ladicí výpisy zap./vyp., pracovní soubory se ponechají
  /dd                záznam bajtů na lince do souboru rsdata (a /d)
  /window, /window-  okno zap./vyp.
  /quiet, /quiet-    bez pípání
  /nokomun           jen převody, port se neotevírá
  /nodtr             DTR se nemění
  /konverze          převod znaků CP1250 na znaky pokladny
  /mess, /mess-      hlášení o konci a chybách i bez okna
  /extendjournal     značky navíc v převedeném žurnálu
  /progress          blikající ikona při přenosu (červená a žlutá žárovka)
  /zaves             zavěsit modem po uzavření portu
  /find              hledání pokladny na sériových portech (kód 99 nalezena, 0 ne)
  /cardfind          hledání SD karty (kód = číslo jednotky)
  /time, /firmware   nastavení hodin pokladny, zjištění verze firmwaru

SOUBOR KASKOM.INI (v adresáři programu, řádek klíč = hodnota, // je komentář)
  pripona_cmd   přípona příkazových souborů (cmd)
  cislo_modem   telefonní číslo modemu
  timeout       časový limit bloku SD karty v s (1 až 100, výchozí 10)
  btout         časový limit bajtu v bloku v ms (1 až 100000, výchozí 1000)
  ticho, zvuk   bez pípání; zvuk po každém bloku (-1)
  komunikace_modem, wait_modem   použít modem; čekání na nosnou v s (30)
  zpozdeni      pauza mezi příkazy v ms (1600)
  simulace, nokomun, progres, okno, debug, rawdebug, hlaseni, konverze
  konec         ukončí čtení souboru

PŘÍKAZOVÝ SOUBOR
  000001,1,7,1,era          terminál, port COM, kód rychlosti, (nevyužito), jméno logu
  /20-00/D6/;P_TAX          čtení daňové tabulky do P_TAX.dat (+ P_TAX.fds)
  /10-00/;P_TIME            odeslání P_TIME.dat do pokladny
  Kód rychlosti: 4 = 4800, 5 = 9600, 6 = 19200, 7 = 38400, 8 = 57600 Bd.
  Hlavička SDCARD,... zpracuje soubory z SD karty. Znak $ na začátku řádku zavěsí modem.

LOG A STAVOVÉ SOUBORY
  Po každém příkazu se do logu (jméno z hlavičky + .log, před hlavičkou error.log)
  připíše řádek: datum,čas,chyba,terminál,příkaz;port,místo
  např. 05-12-2026,09:53,00,000001,/10-00/;1,0000
  err: 0 úspěch, 2 pokladna neodpovídá (chyba 38), 1 jiná chyba
  error.txt: 151 úspěch, 9 chyba
  Při chybě se work01.tmp uloží jako wlasterr.tmp.

NÁVRATOVÉ KÓDY
  0 úspěch (nebo zavřené okno), 1 /firmware selhal, 99 /find našel pokladnu,
  5 až 202 číslo chyby, 500 vnitřní chyba, 501 příliš dlouhý příkazový řádek,
  502 na řádku jsou jen volby.
  Návratový kód procesu má jen 8 bitů: 500, 501 a 502 přijdou jako 244, 245 a 246.

OKNO
  Horní polovina ukazuje průběh komunikace, dolní je editor příkazových a datových
  souborů (nejvýše 32000 znaků). Ctrl+O vybere příkazový soubor a spustí ho,
  Ctrl+K spustí naposledy vybraný. Menu Akce přepisuje port, rychlost a terminál ve všech
  příkazových souborech a hledá pokladnu. Příkazové soubory se spouštějí jen z adresáře
  programu; Soubor > Otevři adresář programu ho ukáže ve správci souborů.
  Soubor > Stav běhů v adresářích ukáže poslední běh v každém adresáři, ve kterém okno
  běželo nebo který do tabulky přidáte (totéž jako kaskom --status).

LINUX
  Port COMn z hlavičky příkazového souboru je zařízení, hledané v tomto pořadí:
    1. proměnná prostředí KASKOM_COMn        KASKOM_COM1=/dev/ttyUSB0 kaskom denni
    2. řádek comN = ZAŘÍZENÍ v KASKOM.INI     com1 = /dev/serial/by-id/usb-FTDI_...
    3. n-tý sériový port v počítači (ttyS s UART, pak ttyUSB, ttyACM, ttyAMA, rfcomm)
  Prázdná hodnota znamená, že port neexistuje.
  kaskom --ports       vypíše porty COM1 až COM99 a jejich zařízení (tak je vidí i okno
                       v dialogu Nastav číslo portu)
  Přístup k portům:    sériová zařízení patří skupině dialout; uživatele do ní přidá
                       sudo usermod -aG dialout $USER   a pak se znovu přihlaste.
                       Bez toho otevření portu skončí chybou 92.
  Adresář programu:    adresář, ze kterého byl kaskom spuštěn (spuštěný přes PATH: aktuální
                       adresář); okno spuštěné z nabídky plochy pracuje v ~/.local/share/kaskom.
  Bez displeje:        kaskom běží bez Qt; okno a hlášení ukáže jen s displejem
                       (program kaskom-gui).
)";
}

}  // namespace kaskom
