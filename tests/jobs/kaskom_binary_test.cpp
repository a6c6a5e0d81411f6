// The real kaskom program, started in a temporary program directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

// The child gets this environment as it stands at each spawn, so variables set by a live
// ScopedEnv, such as KASKOM_DIR or KASKOM_COM1, reach the program.
extern char** environ;

namespace kaskom {
namespace {

// The outcome of one run; exitCode stays -1 when the program could not be started at all.
struct Finished {
    int exitCode = -1;
    std::string err;  ///< what the program wrote on standard error
    std::string out;
};

class KaskomBinaryTest : public ::testing::Test {
  protected:
    // The binary comes from the build directory named in the environment; a fatal failure in SetUp
    // keeps the test body from running.
    void SetUp() override {
        const char* build = std::getenv("KASKOM_BUILD_DIR");
        if (build == nullptr) GTEST_FAIL() << "KASKOM_BUILD_DIR is not set";
        program = std::string(build) + "/kaskom";
        if (::access(program.c_str(), X_OK) != 0) GTEST_FAIL() << "no " << program;
    }

    /// Runs kaskom as if it lay in the temp dir (argv[0] names it there).
    /// `brokenStderr`: standard error is a pipe whose reader has gone. `cwd`: the current
    /// directory of the program (default: the test's own).
    Finished Run(std::vector<std::string> args, std::string argv0 = "", bool brokenStderr = false,
                 const std::string& cwd = "") {
        // Prefix() ends in a separator, since the name is appended to it directly; the binary
        // actually started is always `program`, whatever argv[0] says.
        if (argv0.empty()) argv0 = dir.Prefix() + "kaskom";
        args.insert(args.begin(), argv0);
        std::vector<char*> argv;
        // posix_spawn wants non-const char pointers; they point into `args`, which lives until Run
        // returns, past the spawn.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);

        // Both streams go to files in the temp dir, which are read back after the child exits and
        // then removed, so tests that look at the directory's contents do not see them.
        const std::string errPath = (dir / "stderr.out").string();
        const std::string outPath = (dir / "stdout.out").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipeEnds[2] = {-1, -1};
        if (brokenStderr) {
            // O_CLOEXEC keeps the pipe ends out of the child; only the duplicate made on
            // descriptor 2 survives the exec.
            if (::pipe2(pipeEnds, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
            ::close(pipeEnds[0]);
            // The read end is closed before the spawn, so the child starts with a pipe on standard
            // error that has no reader, and any write there fails with EPIPE or raises SIGPIPE.
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // The change of directory happens in the child before the exec, so relative paths inside
        // the program resolve against `cwd` while the test's own directory stays as it was.
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its copy of the write end once the child holds its own.
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
        Finished finished;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << program;
            return finished;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A death by signal is folded into 128 plus the signal number, as shells report it: death
        // by SIGPIPE would give 141, which cannot be mistaken for an exit code such as 30.
        finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // With the pipe there is no stderr file, so `err` stays empty.
        if (!brokenStderr) finished.err = dir.Read("stderr.out");
        finished.out = dir.Read("stdout.out");
        std::filesystem::remove(dir / "stderr.out");
        std::filesystem::remove(dir / "stdout.out");
        return finished;
    }

    std::string program;
    test::TempDir dir;
};

// The path names a command file that does not exist, so the run fails at opening it and leaves its
// traces in the program directory taken from argv[0].
TEST_F(KaskomBinaryTest, MissingCommandFileFailsWithItsCodeAndTraces) {
    const Finished run = Run({"/some/where/TIMD"});
    EXPECT_EQ(run.exitCode, 30);
    EXPECT_EQ(run.err, "");  // a plain background run shows nothing
    EXPECT_EQ(dir.Read("err"), "1");
    EXPECT_EQ(dir.Read("error.txt"), "9\r\n");
    const std::string log = dir.Read("error.log");
    // 30 bytes: 16 of date and time ("DD-MM-YYYY,HH:MM") and the 14-byte tail checked next, in
    // which the terminal and command fields are empty, since no header was read.
    ASSERT_EQ(log.size(), 30u);
    EXPECT_EQ(log.substr(16), ",30,,;1,0001\r\n");
    EXPECT_TRUE(dir.Exists("timd.cmx"));  // the built-in files are written all the same
    EXPECT_TRUE(dir.Exists("P_TIME.FDS"));
}

TEST_F(KaskomBinaryTest, StandardErrorWithoutReaderChangesNothingOfTheOutcome) {
    for (const char* option : {"/mess", "/d"}) {
        SCOPED_TRACE(option);
        // error.log and err are reset on each round, so the second option's checks cannot pass on
        // what the first run left.
        std::filesystem::remove(dir / "error.log");
        dir.Write("err", "0");
        const Finished run = Run({"TIMD", option}, "", true);
        // Had SIGPIPE killed the program, Run would report 141; 30 is the code of the missing
        // command file, so the failed writes to standard error changed neither the code nor the
        // traces checked below.
        EXPECT_EQ(run.exitCode, 30);  // not killed by SIGPIPE
        EXPECT_EQ(dir.Read("err"), "1");
        EXPECT_EQ(dir.Read("error.txt"), "9\r\n");
        EXPECT_EQ(dir.Read("error.log").size(), 30u);
    }
}

TEST_F(KaskomBinaryTest, ReportShowsTheErrorOnStandardError) {
    // A header beginning with "USB" is refused with code 51 at place 50, after the file itself was
    // found and opened.
    dir.Write("job.cmd", "USB,dev,era\r\n/20-00/D6/;P_TAX\r\n");
    const Finished run = Run({"job", "/mess"});
    EXPECT_EQ(run.exitCode, 51);
    // No system call failed: the system error is 0, whatever an earlier lookup left behind.
    EXPECT_TRUE(run.err.starts_with("kaskom: Chyba 51, 50, LastError 0. ")) << run.err;
    EXPECT_TRUE(run.err.ends_with(". Chyba obsahu prikazoveho souborku\n")) << run.err;
    EXPECT_EQ(dir.Read("err"), "1");

    // In the same directory, a name with an extension other than the command file's ends with 50
    // at place 3, before any file is read.
    const Finished wrongExtension = Run({"job.xyz", "/mess"});
    EXPECT_EQ(wrongExtension.exitCode, 50);
    EXPECT_TRUE(wrongExtension.err.starts_with("kaskom: Chyba 50, 3, LastError 0. "))
        << wrongExtension.err;
}

TEST_F(KaskomBinaryTest, DebugRunPrintsItsSettingsAndTheError) {
    // Settings from kaskom.ini show up in the debug listing; the listing's form of each line is
    // what the find calls below match.
    dir.Write("kaskom.ini", "pripona_cmd = job\r\nzvuk = 7\r\n");
    const Finished run = Run({"absent", "/d"});
    EXPECT_EQ(run.exitCode, 30);
    EXPECT_NE(run.err.find("pripona_cmd = job \n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("zvuk = 7\n"), std::string::npos) << run.err;
    // LastError 2 is the system error left by the failed open, ENOENT, unlike the 0 of the report
    // test above, where no call failed.
    EXPECT_NE(run.err.find("kaskom: Chyba 30, 1, LastError 2. Chyba otevreni souboru\n"),
              std::string::npos)
        << run.err;
}

TEST_F(KaskomBinaryTest, BadIniFileEndsWithItsCode) {
    dir.Write("KASKOM.INI", "ticho\r\n");
    // The command file here has a header of the form that passes, so the bad ini file alone
    // decides the code.
    dir.Write("job.cmd", "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
    const Finished run = Run({"job"});
    EXPECT_EQ(run.exitCode, 29);
    // The ini failure leaves a trace in error.log at place 5, with port 1 and no terminal or
    // command text.
    EXPECT_NE(dir.Read("error.log").find(",29,,;1,0005\r\n"), std::string::npos);
}

TEST_F(KaskomBinaryTest, CommandLineExitCodes) {
    // The exit status of a process holds 8 bits: 501 and 502 arrive as 245 and 246.
    EXPECT_EQ(Run({std::string(1100, 'x')}).exitCode, 501 % 256);
    // A single space as argv[0] ends with 502, which reaches the test as 502 % 256.
    EXPECT_EQ(Run({"/d"}, " ").exitCode, 502 % 256);
    const Finished help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: kaskom"), std::string::npos);
    // A terminal shows a progress line; only the window has an icon.
    EXPECT_NE(help.out.find("/progress         show progress (default): a line on a terminal"),
              std::string::npos)
        << help.out;
    EXPECT_EQ(Run({"--version"}).exitCode, 0);
    // None of these runs leaves an error.log, unlike the failed runs above.
    EXPECT_FALSE(dir.Exists("error.log"));
}

TEST_F(KaskomBinaryTest, WindowedModeWithoutWindowEndsWithZero) {
    // With no arguments the program asks for its window; with no display it names kaskom-gui on
    // standard error and still ends with 0.
    const Finished run = Run({});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("kaskom-gui"), std::string::npos);
    EXPECT_FALSE(dir.Exists("taxu.cmx"));  // it ends at once, writing nothing
    EXPECT_FALSE(dir.Exists("kaskom.lock"));
}

TEST_F(KaskomBinaryTest, AProgramDirectoryFromTheEnvironmentMustExist) {
    // ScopedEnv sets the variable for this test's scope only, and the spawn inherits it; the
    // directory it names does not exist.
    const test::ScopedEnv kaskomDir("KASKOM_DIR", (dir / "no-such-dir").string());
    const Finished run = Run({"job"});
    // Exit 2 is the same code the command-line errors below end with, and like them nothing is
    // written.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.starts_with("kaskom: KASKOM_DIR=" + (dir / "no-such-dir").string() +
                                    ": not a directory\n"))
        << run.err;
    EXPECT_FALSE(dir.Exists("error.log"));
}

TEST_F(KaskomBinaryTest, StatusOfThreeDirectoriesEndsWithTheirVerdict) {
    // Each of the three directories gets the same command file; "ok" and "failed" then get a log
    // line and an err file, and "never" gets neither.
    for (const char* name : {"ok", "failed", "never"}) {
        std::filesystem::create_directory(dir / name);
        dir.Write(std::string(name) + "/night.cmd", "000001,1,7,1,era\r\n/10-00/;P_TIME\r\n");
    }
    dir.Write("ok/era.log", "05-12-2026,02:31,00,000001,/10-00/;1,0000\r\n");
    dir.Write("ok/err", "0");
    dir.Write("failed/era.log", "05-12-2026,02:31,38,000001,/10-00/;1,0002\r\n");
    dir.Write("failed/err", "2");
    const std::string ok = (dir / "ok").string(), failed = (dir / "failed").string(),
                      never = (dir / "never").string();
    const Finished all = Run({"--status", ok, failed, never});
    // One failed directory and one that never ran make the whole status 1.
    EXPECT_EQ(all.exitCode, 1) << all.err;
    EXPECT_TRUE(all.out.starts_with("DIRECTORY ")) << all.out;
    EXPECT_NE(all.out.find("ok\n"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("failed at /10-00/: error 38, place 2: Pokladna se nehlasi\n"),
              std::string::npos);
    EXPECT_NE(all.out.find("never run\n"), std::string::npos);
    // The directory may come before the options, and "--stat" and "--js" are accepted as shortened
    // forms of --status and --json.
    const Finished good = Run({ok, "--stat", "--js"});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_NE(good.out.find("\"all_succeeded\": true"), std::string::npos) << good.out;
    // -C names the directory when none is given; nothing is written, no lock taken.
    EXPECT_EQ(Run({"--status", "-C", failed}).exitCode, 1);
    for (const char* name : {"ok", "failed", "never"}) {
        EXPECT_FALSE(dir.Exists(std::string(name) + "/kaskom.lock")) << name;
    }
}

TEST_F(KaskomBinaryTest, TimeInAFreshDirectoryWritesItsBuiltInFilesFirst) {
    // COM1 leads nowhere: the clock transfer gets as far as the port, so timd.cmx was there
    // in time (without it the run would end with 30, a missing command file).
    const test::ScopedEnv com1("KASKOM_COM1", (dir / "no-such-port").string());
    // Only the temp dir's program directory and the unreachable port are given, so the run has to
    // write timd.cmx itself before it can reach the port.
    const Finished run = Run({"/time"});
    EXPECT_EQ(run.exitCode, 92) << run.err;
    EXPECT_TRUE(dir.Exists("timd.cmx"));
}

TEST_F(KaskomBinaryTest, CommandFileNamesIgnoreTheCaseOfAccentedLetters) {
    // "DAŇ" on a UTF-8 terminal; the file "daň.cmd" stored in CP1250. Its header is broken
    // on purpose: the run ends with the header's error (51), not with 30 (no such file).
    dir.Write("da\xF2.cmd", "USB,dev,era\r\n/20-00/D6/;P_TAX\r\n");
    const Finished run = Run({"DA\xC5\x87"});
    EXPECT_EQ(run.exitCode, 51) << run.err;
}

/// The files a failed run writes into its program directory.
bool RanIn(const std::filesystem::path& where) {
    // err and error.log together are the pair a failed run leaves behind, as checked after the
    // missing command file above.
    return std::filesystem::exists(where / "err") && std::filesystem::exists(where / "error.log");
}

TEST_F(KaskomBinaryTest, ProgramDirectoryOfAnInstalledProgramOrANamedOne) {
    // One placement of the program, with the options and the environment it runs with, and the
    // single subdirectory expected to receive the run's traces.
    struct Case {
        const char* what;
        std::string argv0;
        std::vector<std::string> options;
        const char* kaskomDir;  ///< KASKOM_DIR, or null
        const char* expected;   ///< where the run writes, below the temp dir
    };
    const std::string data = (dir / "data").string();
    const std::vector<Case> cases = {
        {"program in a bin directory", dir.Prefix() + "bin/kaskom", {}, nullptr, "cwd"},
        {"program in an sbin directory", dir.Prefix() + "sbin/kaskom", {}, nullptr, "cwd"},
        {"link to a bin directory", dir.Prefix() + "tools/kaskom", {}, nullptr, "cwd"},
        {"copy beside the command files", dir.Prefix() + "copy/kaskom", {}, nullptr, "copy"},
        {"-C DIR", dir.Prefix() + "bin/kaskom", {"-C", data}, nullptr, "data"},
        {"-CDIR", dir.Prefix() + "copy/kaskom", {"-C" + data}, nullptr, "data"},
        {"--directory=DIR", dir.Prefix() + "bin/kaskom", {"--directory=" + data}, nullptr, "data"},
        {"KASKOM_DIR", dir.Prefix() + "copy/kaskom", {}, "data", "data"},
        {"-C wins over KASKOM_DIR", dir.Prefix() + "bin/kaskom", {"-C", data}, "cwd", "data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from five empty subdirectories, so RanIn sees only what this case's
        // run wrote.
        for (const char* sub : {"cwd", "bin", "sbin", "copy", "data"}) {
            std::filesystem::remove_all(dir / sub);
            std::filesystem::create_directory(dir / sub);
        }
        std::filesystem::remove(dir / "tools");
        // "tools" is a symlink to "bin", so a program reached through it is treated like one
        // installed in bin: its traces go to the current directory.
        std::filesystem::create_directory_symlink(dir / "bin", dir / "tools");
        const std::string cwd = (dir / "cwd").string();
        std::optional<test::ScopedEnv> kaskomDir;
        // KASKOM_DIR is set only for cases that name it, and it is reset right after the run, so
        // the next case starts without it.
        if (c.kaskomDir) kaskomDir.emplace("KASKOM_DIR", (dir / c.kaskomDir).string());
        std::vector<std::string> args = c.options;
        args.push_back("absent");
        // Every run starts in "cwd" and names a command file that does not exist, so it fails with
        // 30 and writes err and error.log wherever it takes its program directory to be.
        const Finished run = Run(args, c.argv0, false, cwd);
        kaskomDir.reset();
        EXPECT_EQ(run.exitCode, 30) << run.err;
        for (const char* sub : {"cwd", "bin", "sbin", "copy", "data"}) {
            // Exactly one subdirectory, the expected one, holds both files; the rest stay empty of
            // them.
            EXPECT_EQ(RanIn(dir / sub), std::string(sub) == c.expected) << sub;
        }
    }
}

TEST_F(KaskomBinaryTest, LinuxOptionsAndUnknownOnesWriteNothing) {
    std::filesystem::create_directory(dir / "cwd");
    const std::string cwd = (dir / "cwd").string();
    struct Case {
        std::vector<std::string> args;
        const char* error;  ///< the first line on standard error
    };
    // Each case is a command-line error; the expected text is the first line of standard error,
    // and the usage text follows it.
    const std::vector<Case> errors = {
        {{"--foo"}, "kaskom: unrecognized option '--foo'"},
        {{"job", "-v"}, "kaskom: invalid option -- 'v'"},
        {{"-x", "--help"}, "kaskom: invalid option -- 'x'"},
        {{"--ver"},
         "kaskom: option '--ver' is ambiguous; possibilities: '--version' '--verify-journal'"},
        {{"--help=yes"}, "kaskom: option '--help' doesn't allow an argument"},
        {{"job", "-C"}, "kaskom: option requires an argument -- 'C'"},
        {{"job", "--directory"}, "kaskom: option '--directory' requires an argument"},
        {{"-C", "/no/such/dir", "job"}, "kaskom: -C /no/such/dir: not a directory"},
        {{"--ports", "--directory="}, "kaskom: -C : not a directory"},
        {{"job", "/mess", "--json"}, "kaskom: --json goes with --status"},
        {{"--verify-journal"}, "kaskom: --verify-journal needs one or more journal files"},
        // The table modes read their options from the same table, the same way.
        {{"--p"}, "kaskom: option '--p' is ambiguous; possibilities: '--ports' '--plu-sales'"},
        {{"--export", "--ex", "P.dat"},
         "kaskom: option '--ex' is ambiguous; possibilities: '--export' '--excel'"},
        {{"P.dat", "--exp", "--bogus"}, "kaskom: unrecognized option '--bogus'"},
        {{"--export=csv", "P.dat"}, "kaskom: option '--export' doesn't allow an argument"},
        {{"P.dat", "--import"}, "kaskom: option '--import' requires an argument"},
        {{"--plu-sales", "J.txt", "--to"}, "kaskom: option '--to' requires an argument"},
        {{"--exp", "--imp=t.csv", "P.dat"},
         "kaskom: --export, --import and --plu-sales exclude each other"},
        {{"--export", "--status", "P.dat"},
         "kaskom: --export, --import and --plu-sales exclude the other modes"},
        {{"--from", "2026-12-05", "job"}, "kaskom: --from and --to go with --plu-sales"},
        {{"job", "--excel"}, "kaskom: --excel goes with --export"},
    };
    for (const Case& c : errors) {
        SCOPED_TRACE(c.error);
        const Finished run = Run(c.args, "", false, cwd);
        EXPECT_EQ(run.exitCode, 2);
        // The message comes first, and the usage text begins on the next line.
        EXPECT_TRUE(run.err.starts_with(std::string(c.error) + "\nUsage: kaskom ")) << run.err;
        EXPECT_EQ(run.out, "");
        // A refused command line writes nothing: not in the run's current directory, and no err or
        // lock in the temp dir.
        EXPECT_TRUE(std::filesystem::is_empty(dir / "cwd"));
        EXPECT_FALSE(dir.Exists("err"));
        EXPECT_FALSE(dir.Exists("kaskom.lock"));
    }
    // -h after a command name prints the usage and ends with 0 instead of running the job.
    const Finished help = Run({"job", "-h"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: kaskom ")) << help.out;
    // The spellings of other GNU programs: bundled, shortened, anywhere on the line.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-V"}, {"-Vh"}, {"--vers"}, {"job", "/mess", "--version"}}) {
        const Finished version = Run(args);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_TRUE(version.out.starts_with("kaskom ")) << version.out;
    }
    // In a bundle the first letter decides: "-Vh", in the loop above, prints the version, while
    // "-hV" prints the usage.
    EXPECT_TRUE(Run({"-hV"}).out.starts_with("Usage: kaskom ")) << Run({"-hV"}).out;
    EXPECT_FALSE(dir.Exists("err"));
    // --verify-journal anywhere: a missing journal file is unreadable (2), nothing written.
    const Finished journal = Run({"absent.txt", "--verif"}, "", false, cwd);
    EXPECT_EQ(journal.exitCode, 2);
    EXPECT_NE(journal.err.find("absent.txt"), std::string::npos) << journal.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "cwd"));

    // The table modes in the spellings of getopt_long: shortened, "=" or the next argument,
    // anywhere among the files, "--" ending the options.
    const std::string fixtures = KASKOM_FIXTURE_DIR;
    // The fixture table P_PLU.dat and its .fds are copied in; the .fds is copied again as
    // "-B.fds", so that "-B.dat" has a description when the import creates it.
    std::filesystem::copy_file(fixtures + "/register/11.dat", dir / "P_PLU.dat");
    std::filesystem::copy_file(fixtures + "/register/11.fds", dir / "P_PLU.fds");
    std::filesystem::copy_file(fixtures + "/register/11.fds", dir / "-B.fds");
    // One plain export makes the CSV that the import cases below read back.
    const std::string table = Run({"-C", dir.Path().string(), "--export", "P_PLU.dat"}).out;
    // A CSV export starts with its header row, whose first column is "code".
    ASSERT_EQ(table.substr(0, 8), "code,g1_");
    dir.Write("t.csv", table);
    dir.Write("J.txt", "");
    const struct {
        std::vector<std::string> args;
        const char* out;  ///< how standard output starts
    } spellings[] = {
        {{"--exp", "P_PLU.dat"}, "code,g1_"},
        {{"P_PLU.dat", "--js", "--export"}, "{\"file_code\":\"11\""},
        {{"--export", "--exc", "P_PLU.dat"},
         "\xEF\xBB\xBF"
         "code;g1_"},
        {{"--imp=t.csv", "P_PLU.dat"}, ""},
        {{"P_PLU.dat", "--im", "t.csv"}, ""},
        {{"--import", "t.csv", "--", "-B.dat"}, ""},
        {{"--plu", "--fr", "2026-12-05", "--to=2026-12-05", "J.txt"}, "code,name,quantity"},
        {{"J.txt", "--plu-sales", "--json", "--from=2026-12-05"}, "{\"columns\":"},
    };
    for (const auto& c : spellings) {
        std::vector<std::string> args = c.args;
        // The glued "-C<dir>" form goes first, so args[1] and args[2] are the first two arguments
        // of each case, which name it in the trace.
        args.insert(args.begin(), "-C" + dir.Path().string());
        SCOPED_TRACE(args[1] + " " + args[2]);
        const Finished run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with(c.out)) << run.out.substr(0, 80);
    }
    // "-B.dat", created by importing the CSV after "--", has the same bytes as P_PLU.dat, into
    // which the same CSV was imported too.
    EXPECT_EQ(dir.Read("P_PLU.dat"), dir.Read("-B.dat"));

    // After "--" a name that starts with "-" is a command file.
    const Finished dashed = Run({"--", "-job"});
    // After "--", "-job" is taken as a command file; it does not exist, so the run ends with 30
    // and leaves its error.log line.
    EXPECT_EQ(dashed.exitCode, 30) << dashed.err;
    EXPECT_NE(dir.Read("error.log").find(",30,,;1,"), std::string::npos);
}

}  // namespace
}  // namespace kaskom
