// kaskom-sim: a simulated Sharp ER-A280N/F register on a pseudo-terminal or a serial port.
#include <getopt.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "sim/golden_memory.h"
#include "sim/register_memory.h"
#include "sim/register_simulator.h"
#include "sim/sim_faults.h"
#include "sim/sim_link.h"

namespace {

using namespace kaskom::sim;

// Printed whole by -h; nothing checks it against kLongOptions or TakeOption, so an added or
// renamed option has to be described here as well.
constexpr char kUsage[] = R"(Usage: kaskom-sim [options]

Plays a Sharp ER-A280N/F cash register on a serial line, so that KASKOM command files can be
rehearsed without a register. It creates a pseudo-terminal and prints the path of its device;
point KASKOM_COM1 (or another KASKOM_COMn) at that path, or at the symlink of --link.

The register's memory is a directory of text files, one per register file code ("11.set" is
the PLU file), and "status" for /99-00/. An empty directory is filled at the first start with
the golden memory built into the program (the files of tests/fixtures/register):
  01     signs and bit groups        A0  electronic journal (two receipts)
  11     PLU file (3 items)          A2  transaction texts (rates 20 % and 14 %)
  61     key attributes              A6  number and four-letter text
  C3     71 numbers (stream)         D0  clock (stream)
  D6     tax table (stream)          EE, EF  logos 1 and 2 (stream)
  F4, F7 texts and lines (stream)    33, 44  records shorter / longer than the template
Uploads replace files, so a read after a write returns what was written: a sent tax table,
text file, logo or clock is what the next read returns. A read of a code that is not two hex
digits, or an upload whose header names none, is refused with NAK.

Like a register, it hears only bytes sent at its line speed (--speed): on the pty, bytes the
PC sends while its side of the line runs at another speed are line noise and get no answer.

Options (as in other GNU programs: --memory=DIR or --memory DIR, any unambiguous prefix
such as --mem, -hV):
  --memory DIR        register memory directory (default: kaskom-sim-memory)
  --terminal N        terminal number the register answers to (default: 1)
  --link PATH         publish the device as a symlink PATH, removed at exit
  --port DEVICE       serve a real serial port (null-modem cable) instead of a pty
  --speed RATE        line speed of the register, on the pty and on --port (default: 38400)
  --framing 7O1       data bits, parity (N, O, E) and stop bits of --port (default: 7O1)
  --pace RATE         send every byte at the pace of RATE baud (10 bits a byte)
  --reset-memory      refill the memory with the golden files (other files are removed)
  --firmware VERSION  when the memory is filled: 1.03, 1.52 or 1.64; the transaction texts
                      (A2) and key attributes (61) get records added so that their data
                      files have the sizes of that version (5922/11343, 5985/11476,
                      6363/11514 bytes)
  --plu-prices N      when the memory is filled: 1 or 2 prices per PLU item (default 2);
                      /90-00/ then reports field size 3 of the PLU file as 04 or 08
  --split CODE:N      split the register file CODE into N data sets (a read then sends
                      N headers with set numbers 01 to N); kept in the memory
  --verbose           print a line for every session and every fault on standard error
  -h, --help          show this text
  -V, --version       show the version

Faults (F is "nak", "silence", "wrong" or "wrong=XX" (hex byte), optionally ":TIMES"
with a number or "always"; TIMES defaults to 1):
  --enquiry-fault F       answer to the enquiry
  --command-fault F       answer to the command packet
  --turnaround-fault F    answer to the PC's EOT before the register sends
  --block N               the block the following faults aim at (0: the first of a session)
  --block-answer-fault F  answer to the PC's block N in an upload
  --bad-checksum TIMES    send block N with a wrong checksum
  --silent-block TIMES    send nothing when the PC asks for block N
  --garbage TIMES         send line noise just before block N
  --overlong TIMES        send block N with 33000 more payload digits (checksum fitting)
  --dead-after BYTES      send BYTES bytes of block N, then nothing more in that session

Example: kaskom-sim --memory reg --link /tmp/era1 --bad-checksum 1 --block 2 --verbose
)";

// Collects every setting the command line can change; the defaults here are what a bare start
// uses, except framing, which ParseOptions always fills from the --framing text and the --speed
// value once parsing ends.
struct Options {
    std::filesystem::path memory = "kaskom-sim-memory";
    std::uint32_t terminal = 1;
    std::string link;
    std::string port;
    PortFraming framing;
    bool resetMemory = false;
    MemoryOptions memoryOptions;
    std::vector<std::pair<std::string, unsigned>> splits;  ///< file code, number of sets
    bool verbose = false;
    Faults faults;
};

// Every rejected option value ends here with exit status 2, the same status the getopt error path
// in TakeOption uses, while main returns 1 for exceptions thrown while serving.
[[noreturn]] void Fail(const std::string& text) {
    std::cerr << "kaskom-sim: " << text << "\n(kaskom-sim --help shows the options)\n";
    std::exit(2);
}

// The text must be non-empty and strtoul must stop at its terminating NUL, so "12x" and "" both
// fail while "12" gives 12.
std::uint32_t Number(std::string_view option, const std::string& text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') Fail(std::string(option) + " wants a number: " + text);
    return static_cast<std::uint32_t>(value);
}

// Turns an empty ParseTimes result into the usage failure, naming the option so the user sees
// which value was rejected.
int Times(std::string_view option, const std::string& text) {
    const std::optional<int> times = ParseTimes(text);
    if (!times) Fail(std::string(option) + " wants a count or \"always\": " + text);
    return *times;
}

AnswerFault Fault(std::string_view option, const std::string& text) {
    const std::optional<AnswerFault> fault = ParseFault(text);
    if (!fault) Fail(std::string(option) + " wants nak, silence or wrong[=XX][:TIMES]: " + text);
    return *fault;
}

// Checks the three characters in place: 7 or 8 data bits, a parity letter among N, O and E, and 1
// or 2 stop bits; "8N1" becomes dataBits 8, parity 'N', stopBits 1. The speed arrives as a
// separate value because it comes from its own option.
PortFraming Framing(const std::string& text, std::uint32_t speed) {
    PortFraming framing;
    framing.speed = speed;
    if (text.size() != 3 || (text[0] != '7' && text[0] != '8') ||
        std::string_view("NOE").find(text[1]) == std::string_view::npos ||
        (text[2] != '1' && text[2] != '2')) {
        Fail("--framing wants data bits, parity and stop bits such as 7O1: " + text);
    }
    framing.dataBits = text[0] - '0';
    framing.parity = text[1];
    framing.stopBits = text[2] - '0';
    return framing;
}

// Ids start at 256 so no long option id can equal a short option character such as 'h' or 'V',
// which lets one switch in TakeOption handle both kinds.
enum OptionId {
    kMemory = 256,
    kTerminal,
    kLink,
    kPort,
    kSpeed,
    kFraming,
    kPace,
    kResetMemory,
    kFirmware,
    kPluPrices,
    kSplit,
    kVerbose,
    kEnquiryFault,
    kCommandFault,
    kTurnaroundFault,
    kBlockAnswerFault,
    kBlock,
    kBadChecksum,
    kSilentBlock,
    kGarbage,
    kOverlong,
    kDeadAfter,
};

/// The options, read by GNU getopt_long: "-hV", "--mem=DIR", "--memory DIR", any order.
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"memory", required_argument, nullptr, kMemory},
    {"terminal", required_argument, nullptr, kTerminal},
    {"link", required_argument, nullptr, kLink},
    {"port", required_argument, nullptr, kPort},
    {"speed", required_argument, nullptr, kSpeed},
    {"framing", required_argument, nullptr, kFraming},
    {"pace", required_argument, nullptr, kPace},
    {"reset-memory", no_argument, nullptr, kResetMemory},
    {"firmware", required_argument, nullptr, kFirmware},
    {"plu-prices", required_argument, nullptr, kPluPrices},
    {"split", required_argument, nullptr, kSplit},
    {"verbose", no_argument, nullptr, kVerbose},
    {"enquiry-fault", required_argument, nullptr, kEnquiryFault},
    {"command-fault", required_argument, nullptr, kCommandFault},
    {"turnaround-fault", required_argument, nullptr, kTurnaroundFault},
    {"block-answer-fault", required_argument, nullptr, kBlockAnswerFault},
    {"block", required_argument, nullptr, kBlock},
    {"bad-checksum", required_argument, nullptr, kBadChecksum},
    {"silent-block", required_argument, nullptr, kSilentBlock},
    {"garbage", required_argument, nullptr, kGarbage},
    {"overlong", required_argument, nullptr, kOverlong},
    {"dead-after", required_argument, nullptr, kDeadAfter},
    {nullptr, 0, nullptr, 0},
};

/// The long name of an option id, for the messages about its value.
std::string OptionName(int id) {
    // Scans the table in order, skipping the terminating entry by its null name; for 'h' the
    // result is "--help", and an id missing from the table gives "?".
    for (const option& entry : kLongOptions) {
        if (entry.name != nullptr && entry.val == id) return std::string("--") + entry.name;
    }
    return "?";
}

void TakeSplit(Options& options, const std::string& split) {
    const std::size_t colon = split.find(':');
    // The colon must sit at index 2, so the code is exactly two characters, which IsFileCode then
    // checks as hex: "11:2" passes, "1:2" and "111:2" fail. "11:" also fails, because Number
    // rejects the empty count.
    if (colon != 2 || !IsFileCode(split.substr(0, 2))) {
        Fail("--split wants a file code and a count such as 11:2: " + split);
    }
    // Repeated --split options accumulate here and Serve applies them in the order given.
    options.splits.emplace_back(split.substr(0, 2), Number("--split", split.substr(3)));
}

/// Applies one option with its value; an id that is no option ends the program (exit 2).
void TakeOption(Options& options, int id, const std::string& value, std::string& framing,
                std::uint32_t& speed) {
    // Looked up once so every number error names the option in its long form, whichever spelling
    // or prefix was typed.
    const std::string name = OptionName(id);
    switch (id) {
        case 'h':
            std::cout << kUsage;
            std::exit(0);
        case 'V':
            std::cout << "kaskom-sim " << KASKOM_VERSION << "\n";
            std::exit(0);
        case kMemory:
            options.memory = value;
            break;
        case kTerminal:
            options.terminal = Number(name, value);
            break;
        case kLink:
            options.link = value;
            break;
        case kPort:
            options.port = value;
            break;
        case kSpeed:
            // Speed and framing go into locals of ParseOptions instead of into options, because
            // they are combined into one PortFraming only after all options are read.
            speed = Number(name, value);
            if (!IsLineSpeed(speed)) Fail("--speed wants a line speed such as 57600");
            break;
        case kFraming:
            framing = value;
            break;
        case kPace:
            options.faults.paceBaud = Number(name, value);
            break;
        case kResetMemory:
            options.resetMemory = true;
            break;
        case kFirmware:
            options.memoryOptions.firmware = value;
            // The string is stored before it is checked, but an unknown version ends the program,
            // so no unchecked value outlives parsing.
            if (!SizesOfFirmware(value)) Fail("--firmware wants 1.03, 1.52 or 1.64: " + value);
            break;
        case kPluPrices:
            options.memoryOptions.pluPrices = Number(name, value);
            if (options.memoryOptions.pluPrices != 1 && options.memoryOptions.pluPrices != 2) {
                Fail("--plu-prices wants 1 or 2");
            }
            break;
        case kSplit:
            TakeSplit(options, value);
            break;
        case kVerbose:
            options.verbose = true;
            break;
        case kEnquiryFault:
            options.faults.enquiry = Fault(name, value);
            break;
        case kCommandFault:
            options.faults.command = Fault(name, value);
            break;
        case kTurnaroundFault:
            options.faults.turnaround = Fault(name, value);
            break;
        case kBlockAnswerFault:
            options.faults.block = Fault(name, value);
            break;
        case kBlock:
            // Only one block index is kept: a later --block replaces an earlier one, whatever
            // fault options stand between them.
            options.faults.blockIndex = static_cast<int>(Number(name, value));
            break;
        case kBadChecksum:
            options.faults.badChecksumTimes = Times(name, value);
            break;
        case kSilentBlock:
            options.faults.silentBlockTimes = Times(name, value);
            break;
        case kGarbage:
            options.faults.garbageTimes = Times(name, value);
            break;
        case kOverlong:
            options.faults.overlongTimes = Times(name, value);
            break;
        case kDeadAfter:
            options.faults.deadAfterBytes = static_cast<int>(Number(name, value));
            break;
        // getopt_long returns '?' for an unknown or ambiguous option or a missing value, which
        // lands here.
        default:
            // getopt_long has said what was wrong, in its own words.
            std::cerr << "(kaskom-sim --help shows the options)\n";
            std::exit(2);
    }
}

// Parses a copy of argv with GNU getopt_long, rejects stray arguments, then builds the framing
// from the final --framing and --speed values; every error exits inside, so the Options returned
// are always complete.
Options ParseOptions(int argc, char** argv) {
    Options options;
    std::string framing = "7O1";
    std::uint32_t speed = 38400;
    // getopt_long names the program by argv[0]; its messages say "kaskom-sim" wherever the
    // program lies.
    std::vector<char*> args(argv, argv + argc);
    std::string name = "kaskom-sim";
    // name must outlive the parse, since args[0] points into its buffer and getopt_long prints
    // messages through it.
    args[0] = name.data();
    // getopt_long expects the element at argc to be null, as it is in main's own argv.
    args.push_back(nullptr);
    // Starts the scan at the first argument after the program name.
    optind = 1;
    // GNU getopt_long may permute the array it is given, moving non-options to the end, which is
    // why stray arguments are looked up in args rather than argv.
    for (int id; (id = getopt_long(argc, args.data(), "hV", kLongOptions, nullptr)) != -1;) {
        // An option without a value leaves optarg null; it is passed on as "".
        TakeOption(options, id, optarg != nullptr ? optarg : "", framing, speed);
    }
    if (optind < argc)
        Fail("takes no arguments besides options: '" + std::string(args[optind]) + "'");
    // Built after the loop so "--speed 9600 --framing 8N1" and the reverse order give the same
    // result.
    options.framing = Framing(framing, speed);
    return options;
}

/// The symlink that names the device for the PC, removed again at exit.
class PublishedLink {
  public:
    // An empty path means no --link: nothing is created and target_ stays empty, so the destructor
    // does nothing. An existing symlink at the path is replaced, while any other file there ends
    // the program instead of being removed.
    PublishedLink(std::string path, const std::string& target) : path_(std::move(path)) {
        if (path_.empty()) return;
        std::error_code error;
        const auto status = std::filesystem::symlink_status(path_, error);
        // symlink_status does not follow the link, and exists() is false for a dangling symlink,
        // so is_symlink is tested as well to catch one left from an earlier run.
        if (std::filesystem::exists(status) || std::filesystem::is_symlink(status)) {
            if (!std::filesystem::is_symlink(status)) {
                Fail("--link " + path_ + " exists and is not a symlink; not replacing it");
            }
            std::filesystem::remove(path_, error);
        }
        std::filesystem::create_symlink(target, path_, error);
        if (error) Fail("cannot create the symlink " + path_ + ": " + error.message());
        // Set only once creation succeeded; a non-empty target_ is what tells the destructor that
        // this object owns the link.
        target_ = target;
    }
    ~PublishedLink() {
        if (target_.empty()) return;
        std::error_code error;
        // Removes the link only while it still points at this device, so a link that something
        // else has replaced in the meantime is left alone.
        if (std::filesystem::read_symlink(path_, error) == target_) {
            std::filesystem::remove(path_, error);
        }
    }
    // A copy would make two destructors try to remove the same link.
    PublishedLink(const PublishedLink&) = delete;
    PublishedLink& operator=(const PublishedLink&) = delete;

  private:
    std::string path_;
    std::string target_;
};

// Prepares the memory, applies the splits, opens the line and runs the simulator on this thread,
// while a second thread waits for SIGINT or SIGTERM and stops the line. It returns 0 once Run
// ends; errors leave as exceptions for main.
int Serve(const Options& options, const sigset_t& stopSignals) {
    RegisterMemory memory(options.memory);
    // --reset-memory rewrites the golden files at every start; otherwise filling goes through
    // EnsureGoldenMemory, and the message appears only when that call returns true.
    if (options.resetMemory) {
        FillGoldenMemory(memory, options.memoryOptions);
    } else if (EnsureGoldenMemory(memory, options.memoryOptions)) {
        std::cerr << "kaskom-sim: golden memory written to " << options.memory.string() << "\n";
    }

    // Runs after filling, so splits act on the golden or kept files. Only the first set is split
    // and stored, replacing the whole file: a set of 3 records split in 2 becomes sets 01 and 02
    // with 2 and 1 records.
    for (const auto& [code, count] : options.splits) {
        const std::vector<DataSet> sets = memory.Sets(code);
        if (sets.empty()) Fail("--split: the register has no file " + code);
        memory.Store(code, SplitIntoSets(sets.front(), count));
    }

    // On the pty only the speed is used; the full framing applies to a real port.
    SimLink link = options.port.empty() ? SimLink::OnPty(options.framing.speed)
                                        : SimLink::OnPort(options.port, options.framing);
    // Declared before the simulator, so the simulator is destroyed first; because main catches
    // exceptions, unwinding also removes the link when Serve throws.
    const PublishedLink published(options.link, link.SlavePath());
    RegisterSimulator simulator(link, memory, options.terminal);
    simulator.SetFaults(options.faults);
    if (options.verbose) {
        simulator.SetTrace(
            [](std::string_view line) { std::cerr << "kaskom-sim: " << line << "\n"; });
    }

    // SIGINT and SIGTERM are blocked in every thread; this one takes them and stops the line.
    std::thread signals([&] {
        int signal = 0;
        // The stop signals reach this thread only through sigwait, since main blocked them before
        // any thread started and each thread inherits that mask.
        sigwait(&stopSignals, &signal);
        link.Stop();
    });

    // %06u pads the terminal number to six digits, so terminal 1 prints as 000001; the flush makes
    // the device path visible at once when stdout is a pipe.
    std::printf("kaskom-sim: terminal %06u on %s%s%s\n", options.terminal, link.SlavePath().c_str(),
                options.link.empty() ? "" : " as ", options.link.c_str());
    std::fflush(stdout);
    // Runs on the main thread; whichever way it ends, the signal thread below must still be woken
    // and joined.
    simulator.Run();

    // If Run ended without a signal, the thread still sits in sigwait; this SIGTERM, aimed at that
    // thread alone, lets it return, call link.Stop once more and finish, so join cannot hang.
    pthread_kill(signals.native_handle(), SIGTERM);  // wakes the signal thread if it waits
    signals.join();
    return 0;
}

}  // namespace

// Parses first, so --help, --version and option errors exit before any signal mask, memory or line
// is set up.
int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before Serve starts any thread, so SIGINT and SIGTERM can only be taken by sigwait
    // in the signal thread instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Exceptions from the memory, the line or the simulator become a one-line message and exit
    // status 1, apart from the status 2 used for bad options.
    try {
        return Serve(options, stopSignals);
    } catch (const std::exception& error) {
        std::cerr << "kaskom-sim: " << error.what() << "\n";
        return 1;
    }
}
