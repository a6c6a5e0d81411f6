// Settings: the configuration of a run of KASKOM and the state of its current job.
//
// One Session holds one Settings record, which is made of two parts with different owners,
// because a window's GUI thread reads the configuration and shows the status screen while a
// worker thread runs a job:
//
// - Configuration: built-in defaults, the command line, KASKOM.INI (which leaves alone every
//   field whose OptionGiven flag the command line set) and the command file to run. Owner:
//   the controlling thread (the main thread, or the window's GUI thread). It writes the
//   configuration only while no worker runs (before StartTransfer, after the worker was
//   joined); the worker and the GUI thread only read it.
// - JobState: what the header of the current command file, the link and the error end set.
//   Owner: the worker thread while a job runs (from StartTransfer until
//   session.transfer.runner has seen the job leave). The controlling thread writes it only while no
//   worker runs (StartTransfer before it starts the worker, the register search, the port
//   dialog) and reads it after the worker has finished.
//
// Both parts are reached through session.settings (a Settings derives from both), so the
// type does not show which part a function touches: the ownership rules above do. The field
// names are the system's own record names.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kaskom {

/// Fields that the command line gave explicitly; the INI file must not override them.
struct OptionGiven {
    bool Debug = false;
    bool RawDebug = false;
    bool WindowShown = false;
    bool Quiet = false;
    bool NoComm = false;
    bool CharConversion = false;
    bool ReportResult = false;
};

/// Which link the header of the current command file selected.
enum class LinkKind : std::uint8_t {
    Serial = 1,   ///< "000001,1,7,1,era"
    Network = 2,  ///< header starting with an address: selects no link
    Usb = 3,      ///< "USB...": selects no link
    SdCard = 4,   ///< "SDCARD,,,,era"
};

/// The configuration. Owner: the controlling thread; read-only while a worker runs.
struct Configuration {
    // Program and run mode.
    std::string ProgramBaseName = "kaskom";
    std::string ProgramDir;       ///< directory prefix with its trailing '/', or empty
    std::string CommandFileName;  ///< command file name without directory
    bool RunCommandFile = false;
    bool WindowShown = false;
    bool WindowWithoutDisplay = false;  ///< a window was asked for and could not be shown
    bool Debug = false;
    bool Quiet = false;
    bool ReportResult = false;
    bool CharConversion = false;
    bool ExtendJournal = false;
    bool ShowProgress = true;
    bool TimeMode = false;
    bool FirmwareMode = false;
    bool FindMode = false;
    bool CardFindMode = false;
    std::int32_t ReceiveTimeout = 10;  ///< seconds, SD-card block receive time-out
    std::int32_t BeepSound = -1;       ///< sound after each block; -1 the plain beep
    std::int32_t CommandDelay = 1600;  ///< ms between the commands of a serial command file
    std::string CommandExtension = "cmd";
    bool SettingsFileFound = false;
    bool UsbSimulation = false;  ///< the INI file held a "usbsimul" line
    OptionGiven Given;

    // Serial line.
    /// Devices of "comN = DEVICE" lines of KASKOM.INI by port number; an empty device names
    /// no port.
    std::map<std::uint32_t, std::string> PortDevices;
    std::uint8_t DataBits = 7;
    std::uint8_t Parity = 1;       ///< 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t StopBits = 0;     ///< 0 one, 1 one and a half, 2 two
    std::uint8_t FlowControl = 2;  ///< bit 0 DTR/DSR, bit 1 RTS/CTS, bit 2 XON/XOFF
    bool ShowLineErrors = true;
    bool NoDtr = false;
    bool RawDebug = false;
    std::int32_t ByteTimeout = 1000;  ///< ms per byte inside a received block
    bool NoComm = false;              ///< convert only, never touch the port
    bool Simulation = false;          ///< no serial traffic, data from files

    // Modem.
    std::int32_t ModemUse = 0;
    std::string ModemNumber;
    std::int32_t ModemWait = 30;  ///< seconds to wait for the carrier
};

/// The state of the current job. Owner: the worker thread while a job runs.
struct JobState {
    // Serial line of the current command file (its header, the register search or the port
    // dialog).
    std::uint32_t PortNumber = 1;
    std::uint32_t BaudRate = 38400;
    std::uint32_t TerminalNumber = 0;
    std::string TerminalText;  ///< terminal field as written; its first six bytes go on the wire

    // Modem: "/zaves" seeds HangUpRequested, every command then sets it ("$" prefixes).
    std::uint32_t HangUpRequested = 0;
    bool HangUpCommandRun = false;

    // Link of the current command file.
    LinkKind Link = LinkKind::Serial;

    // The last error.
    std::uint32_t ErrorCode = 0;
    std::uint32_t ErrorPlace = 0;
    std::uint32_t LastOsError = 0;
};

/// Both parts in one record: session.settings.
struct Settings : Configuration, JobState {};

}  // namespace kaskom
