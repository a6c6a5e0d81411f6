// ReadSettingsFile: default settings from KASKOM.INI beside the program.
//
// One setting per line, "key = value"; a line takes effect for every key it contains
// (substring match, case-sensitive), except for fields the command line set explicitly
// (OptionGiven). "//" at the very start of a line makes a comment; a line containing
// "konec" is the last one read. The file is optional and found as kaskom.ini in any letter
// case. Errors: a line of 256 bytes or more 23/1, a key without "=" 29/3 (text) or 29/5
// (number), a text value too long 29/4. Out-of-range time-outs are clamped with a message.
//
// A line "comN = DEVICE" (N from 1 to 99) names the device of serial port COMN
// (Settings::PortDevices) and does nothing else: no key and no "konec" is looked for in it,
// so a device path may hold any text. It counts as a line read.
#pragma once

namespace kaskom {

struct Session;

/// Reads ProgramDir + ProgramBaseName + ".ini" into session.settings; sets SettingsFileFound
/// when the file could be opened.
void ReadSettingsFile(Session& session);

}  // namespace kaskom
