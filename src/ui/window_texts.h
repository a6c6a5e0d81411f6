// The window's own texts, in UTF-8, used exactly as written.
#pragma once

namespace kaskom {

// Every constant here is a UTF-8 C string literal with static storage, so a caller may keep the
// pointer for the life of the program.
inline constexpr const char* kWindowTitle = "Komunikace s ER-A280N/F";
inline constexpr const char* kUntitled = "(bez názvu)";
// %1 marks where the file name goes; the other messages use the same numbered placeholders.
inline constexpr const char* kSaveQuestion = "Mám uložit změny provedené v souboru %1?";
inline constexpr const char* kCannotOpen = "Nemohu otevřít soubor %1!";
inline constexpr const char* kCannotWrite = "Nelze zapsat soubor %1";
inline constexpr const char* kCannotPrint = "Could not print file %1";
inline constexpr const char* kTooLarge = "Soubor je prilis velky.";
inline constexpr const char* kTextNotFound = "Text nenalezen!";
inline constexpr const char* kNoRegisterFound =
    "Nenalezl jsem zadnou pokladnu.\nZkuste hledání opakovat.\n";
inline constexpr const char* kJobStillRunning = "Předchozí komunikace ještě neskončila.";
inline constexpr const char* kWaitingForOtherRun =
    "Čekám, až skončí jiný běh programu v této složce…";
inline constexpr const char* kSearchingRegister = "Hledám pokladnu…";
// %1 takes the COM port number and %2 the baud rate, in the order the text reads.
inline constexpr const char* kSearchingAt = "Hledám pokladnu na COM%1, %2 Bd…";
// As kSearchingAt, with %3 for the terminal number.
inline constexpr const char* kSearchingTerminalAt = "Hledám pokladnu na COM%1, %2 Bd, terminál %3…";
inline constexpr const char* kRewritingCommandFiles = "Přepisuji příkazové soubory…";
inline constexpr const char* kCommunicating = "Komunikuji: %1…";
inline constexpr const char* kRunningUtility = "Pracuji s pokladnou…";
inline constexpr const char* kRunningSingleAction = "Pracuji s pokladnou…";
/// The status screen after "Zrušit" (each line fits the 80 columns).
inline constexpr const char* kJobCancelled =
    "\r\nZrušeno: úloha byla zastavena (v logu jako chyba 67).\r\n";
// Follows kJobCancelled on the status screen; it ends in CR LF so the next line starts at the
// first column.
inline constexpr const char* kCancelKeptWork =
    "Data přijatá před zrušením zůstala v souboru wlasterr.tmp.\r\n";
// The last of the cancel lines, also ending in CR LF.
inline constexpr const char* kCancelKeptFiles =
    "Soubory dokončených kroků zůstaly; přerušený krok žádný soubor nepřepsal.\r\n";
inline constexpr const char* kProgramVersion = "4.70";

}  // namespace kaskom
