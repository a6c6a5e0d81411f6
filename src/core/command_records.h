// The records of the command file being run and of its current command.
//
// CommandFile holds the whole file after line-end normalisation and what its header said;
// CommandEntry is the command that NextCommand prepared last. Both are plain data owned by
// the Session; the command interpreter (jobs/command_interpreter.h) fills them.
#pragma once

#include <cstdint>
#include <string>

#include "core/settings.h"

namespace kaskom {

struct CommandFile {
    std::string Text;          ///< whole file, line ends normalised to CR, ends with CR
    std::size_t Position = 0;  ///< where the next command line starts
    bool HeaderParsed = false;
    /// The link the header's kind selects (Serial or SdCard; Network and Usb select none).
    /// Settings.Link may differ while the INI key "usbsimul" is present.
    LinkKind SelectedLink = LinkKind::Serial;
    std::string LogFileName = "error.log";  ///< name of the result log, with ".log"
    std::string CardLabel;                  ///< SD-card header, second field
    std::string CardCustomer;               ///< SD-card header, third field
    std::string CardPath;                   ///< SD-card header, fourth field
};

struct CommandEntry {
    std::string CommandText;      ///< the line without "$", up to ";" or the line end
    char CommandDigit = 0;        ///< second character: selects the operation
    char SubCommand = 0;          ///< third character: variant of operation 9
    std::uint8_t Direction = 0;   ///< 0 towards the register, 1 from it
    bool KeepConnection = false;  ///< "/21-...": link stays open, success writes no status files
    bool JournalCommand = false;  ///< "/20-00/A0/": the electronic journal
    std::uint8_t CardFileCode = 0;
    std::string DataFileName;         ///< name after ";" + ".dat"
    std::string DescriptionFileName;  ///< same name + ".fds"
    std::string CardDataName;         ///< SD card: card file table entry + ".sda"
    std::string CardDescriptionName;  ///< SD card: card file table entry + ".fdc"
};

}  // namespace kaskom
