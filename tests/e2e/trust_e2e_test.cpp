// What a caller trusts (the exit code, "err" and "error.txt", one whole log line per command)
// on a full disk and in a directory shared by two users, with the real program against the
// register simulator. The tests run as root (so does CI): they mount a small tmpfs, and run
// the second user's kaskom as "nobody" through setpriv. A mount or user switch that is not
// possible fails the test.
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

#include "core/program_dir_lock.h"
#include "directory_wait.h"
#include "serial_run.h"
#include "support/small_file_system.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;

/// Every log line whole: date, time, code, terminal, command; link, place.
void ExpectWholeLines(const std::vector<std::string>& lines) {
    static const std::regex whole(R"(\d\d-\d\d-\d{4},\d\d:\d\d,\d\d+,\d*,[^,;]*;\d+,\d{4})");
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, whole)) << "torn or glued: " << line;
    }
}

class TrustEndToEnd : public SerialRun {
  protected:
    /// Reads P_PLU (300 items) once with room to spare, in a program directory on a small
    /// tmpfs; returns the data file.
    std::string MountAndDownloadOnce() {
        disk_.emplace(program_.Path(), 1024 * 1024);
        EXPECT_TRUE(disk_->Mounted()) << disk_->Error();
        // The mount hides what SetUp put there: put it back.
        std::filesystem::create_symlink(std::filesystem::absolute(build_ / "kaskom"),
                                        program_ / "kaskom");
        program_.Write("KASKOM.INI", "zpozdeni=100\r\n");
        StartRegister();
        StopRegister();
        FillPluFile(300);
        StartRegister();
        const ProcessResult first = Run({"/20-00/11/;P_PLU"});
        EXPECT_EQ(first.exitCode, 0) << first.errorOutput << SimulatorLog();
        return File("P_PLU.dat");
    }

    void TearDown() override { disk_.reset(); }

    std::optional<SmallFileSystem> disk_;
};

// Full before the download: the run fails, its partial output is gone, the status files are
// there and tell the failure (the error end made room for them), the log has whole lines
// only, the earlier data file is whole. (Full at the log append and at the status files:
// tests/jobs/result_log_test.cpp, on a tmpfs too.)
TEST_F(TrustEndToEnd, FullDiskBeforeTheDownload) {
    const std::string earlier = MountAndDownloadOnce();
    ASSERT_GT(earlier.size(), 20000u);
    disk_->LeaveFree(48 * 1024);
    const ProcessResult result = Run({"/20-00/11/;P_PLU"});
    EXPECT_NE(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(File("P_PLU.dat"), earlier);
    EXPECT_FALSE(Exists("P_PLU.dat.part"));
    EXPECT_EQ(File("err"), "1") << result.errorOutput;
    EXPECT_EQ(File("error.txt"), "9\r\n");
    const std::vector<std::string> log = LogLines();
    ExpectWholeLines(log);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(Outcome(log.back()).substr(0, 2), std::to_string(result.exitCode));
}

// An upload interrupted by a signal leaves no work file behind, as a finished one does.
TEST_F(TrustEndToEnd, InterruptedUploadRemovesItsWorkFile) {
    StartRegister();
    StopRegister();
    FillPluFile(300);
    StartRegister();
    ASSERT_EQ(Run({"/20-00/11/;P_PLU"}).exitCode, 0) << SimulatorLog();
    StopRegister();
    StartRegister({"--block", "1", "--block-answer-fault", "silence:always"});
    program_.Write("t.cmd", "000001,1,7,1,era\r\n/10-00/11/;P_PLU\r\n");
    SteeredProcess run({(program_ / "kaskom").string(), "t.cmd"}, {{"KASKOM_COM1", ComPath()}},
                       (work_ / "kaskom.err").string());
    ASSERT_TRUE(AwaitInDirectory(
        program_.Path(), [&] { return Exists("work02.tmp"); }, 30s));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(10s).exitCode, 128 + SIGTERM);
    EXPECT_FALSE(Exists("work02.tmp"));
    EXPECT_EQ(File("err"), "1");
}

// ---------------------------------------------------------------------------------------
// Two users in one directory: root (this test) and nobody (through setpriv).

/// Waits until the file `path`, which a running program writes, holds `text`.
bool AwaitText(const std::string& path, std::string_view text, std::chrono::seconds wait) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, path.c_str(), IN_MODIFY);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool found = false;
    while (!found) {
        std::ifstream in(path);
        const std::string content((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        found = content.find(text) != std::string::npos;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (found || left.count() <= 0) break;
        pollfd entry{watch, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) > 0) {
            alignas(inotify_event) char events[4096];
            [[maybe_unused]] const ssize_t n = ::read(watch, events, sizeof events);
        }
    }
    ::close(watch);
    return found;
}

class SharedDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::geteuid(), 0u) << "switching to the user nobody needs root";
        const char* build = std::getenv("KASKOM_BUILD_DIR");
        kaskom_ =
            std::filesystem::absolute(std::filesystem::path(build ? build : "build") / "kaskom");
        ASSERT_TRUE(std::filesystem::exists(kaskom_));
        ASSERT_TRUE(std::filesystem::exists("/usr/bin/setpriv")) << "util-linux's setpriv";
        const group* nogroup = ::getgrnam("nogroup");
        ASSERT_NE(nogroup, nullptr);
        nogroup_ = nogroup->gr_gid;
    }

    /// Makes the program directory as `mode` (2775: the shared setup; 1777: sticky), group
    /// nogroup, with a copy-free link to the program.
    void MakeDirectory(mode_t mode) {
        ASSERT_EQ(::chown(dir_.Path().c_str(), 0, nogroup_), 0);
        ASSERT_EQ(::chmod(dir_.Path().c_str(), mode), 0);
        std::filesystem::create_symlink(kaskom_, dir_ / "kaskom");
    }

    /// A file of root's, group nogroup, with `mode`.
    void RootFile(std::string_view name, std::string_view content, mode_t mode) const {
        dir_.Write(name, content);
        ASSERT_EQ(::chown((dir_ / name).c_str(), 0, nogroup_), 0);
        ASSERT_EQ(::chmod((dir_ / name).c_str(), mode), 0);
    }

    /// kaskom run as nobody in the directory.
    std::vector<std::string> AsNobody(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {
            "/usr/bin/setpriv",        "--reuid", "nobody", "--regid", "nogroup", "--clear-groups",
            (dir_ / "kaskom").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    TempDir dir_;
    TempDir work_;
    std::filesystem::path kaskom_;
    gid_t nogroup_ = 0;
};

// Root holds the directory (a run of root's: its lock file, 0644); nobody's run waits for it
// and then runs, through a read-only descriptor of the lock file.
TEST_F(SharedDirectory, TheOtherUsersRunWaitsForTheLock) {
    MakeDirectory(02775);
    std::optional<ProgramDirLock> rootRun(std::in_place, dir_.Prefix());
    ASSERT_EQ(::chmod((dir_ / kProgramDirLockName).c_str(), 0644), 0);
    const std::string errors = (work_ / "nobody.err").string();
    SteeredProcess nobody(AsNobody({"/cardfind", "/d"}), {{"KASKOM_DRIVES", ""}}, errors);
    // It says that it waits, and does not end while root holds the directory.
    EXPECT_TRUE(AwaitText(errors, "waiting for it", 30s));
    EXPECT_FALSE(dir_.Exists("cardf"));
    rootRun.reset();
    const ProcessResult result = nobody.Wait(30s);
    EXPECT_EQ(result.exitCode, 0) << work_.Read("nobody.err");
    EXPECT_EQ(dir_.Read("cardf"), "0\r\n");
}

// A lock file nobody may not even read: the run ends with a clear error naming the file and
// its owner, and writes nothing.
TEST_F(SharedDirectory, UnreadableLockFileEndsTheRunNamingItsOwner) {
    MakeDirectory(02775);
    RootFile(kProgramDirLockName, "", 0600);
    const ProcessResult result = RunProcess(AsNobody({"/cardfind"}), {{"KASKOM_DRIVES", ""}}, 30s);
    EXPECT_EQ(result.exitCode, 30) << result.errorOutput;
    EXPECT_NE(result.errorOutput.find("kaskom.lock (owner root)"), std::string::npos)
        << result.errorOutput;
    EXPECT_FALSE(dir_.Exists("cardf"));
}

// In a sticky directory nobody can neither remove nor replace root's status files. Where
// their mode lets nobody write them they are written in place and tell nobody's failure;
// where it does not, the run says so, naming their owner, and fails.
TEST_F(SharedDirectory, StickyDirectoryLeavesNoStaleSuccess) {
    MakeDirectory(01777);
    for (const mode_t mode : {mode_t{0664}, mode_t{0644}}) {
        RootFile("err", "0", mode);
        RootFile("error.txt", "151\r\n", mode);
        dir_.Write("t.cmd", "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
        ::chmod((dir_ / "t.cmd").c_str(), 0644);
        const ProcessResult result =
            RunProcess(AsNobody({"t.cmd"}), {{"KASKOM_COM1", "/nonexistent-port"}}, 30s);
        EXPECT_NE(result.exitCode, 0) << result.errorOutput;
        if (mode == 0664) {
            EXPECT_EQ(dir_.Read("err"), "1") << result.errorOutput;
            EXPECT_EQ(dir_.Read("error.txt"), "9\r\n");
        } else {
            EXPECT_EQ(result.exitCode, 26) << result.errorOutput;
            EXPECT_NE(result.errorOutput.find("(owner root)"), std::string::npos)
                << result.errorOutput;
        }
    }
}

}  // namespace
}  // namespace kaskom::test
