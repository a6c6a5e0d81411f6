/*
 * Tests the journal check three ways: CheckJournalFile on one file, RunVerifyJournal as a command
 * line, and VerifyJournalFromMenu with its messages. Journals are built from sections, each a
 * dated header, a signed part, a signature marker and a digest line. The command line prints
 * "path:line: header: verdict" for each section, or "path: no sections". It returns 0 when all is
 * intact, 1 when anything is broken or has no sections, and 2 when a file cannot be read. Output
 * is captured in memory streams.
 */
#include "utilities/journal_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "utility_fixture.h"

namespace kaskom {
namespace {

// Digests of the signed parts "abc" and "" (the section digest, not SHA-1).
constexpr const char* kAbcDigest = "90bcd32f5872369ac8dc32f57a585cdd32f1b221";
constexpr const char* kEmptyDigest = "6a175fcd4ef163b82f4a012b46e6074410566638";

// Each section opens with CRLF, so its header sits on its second line. The signed part runs
// straight into the signature marker, and the digest follows on a line of its own.
std::string Section(const std::string& date, const std::string& signedPart,
                    const std::string& digest) {
    return "\r\n\x02P\xF8id\xE1no " + date + "\r\n\r\n" + signedPart + "\x02Signature:\r\n" +
           digest + "\r\n";
}

/// What RunVerifyJournal printed and returned.
struct CliRun {
    int code;
    std::string out;
    std::string err;
};

CliRun Verify(std::vector<std::string> files) {
    char* outText = nullptr;
    char* errText = nullptr;
    std::size_t outSize = 0, errSize = 0;
    // open_memstream keeps the buffer and size up to date only on fflush or fclose. The streams
    // are therefore closed before the text is copied, and the buffers freed afterwards.
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    const int code = RunVerifyJournal(files, out, err);
    std::fclose(out);
    std::fclose(err);
    // The length comes from the stream's size, so the buffer needs no terminating null.
    CliRun run{code, std::string(outText, outSize), std::string(errText, errSize)};
    std::free(outText);
    std::free(errText);
    return run;
}

class JournalCheckTest : public ::testing::Test, public test::UtilityFixture {
  protected:
    std::string Path(const char* name) { return (dir / name).string(); }
};

TEST_F(JournalCheckTest, OneLinePerSectionAndTheExitCode) {
    dir.Write("good.txt", Section("05.12.2026, 09:07", "abc", kAbcDigest) +
                              Section("06.12.2026, 10:00", "", kEmptyDigest));
    dir.Write("changed.txt", Section("05.12.2026, 09:07", "abd", kAbcDigest) +
                                 Section("06.12.2026, 10:00", "", kEmptyDigest));
    dir.Write("empty.txt", "");

    // An empty file prints "no sections" yet still allows code 0, unlike the non-empty files
    // without sections below.
    const CliRun good = Verify({Path("good.txt"), Path("empty.txt")});
    EXPECT_EQ(good.code, 0);
    EXPECT_EQ(good.out, Path("good.txt") + ":2: Přidáno 05.12.2026, 09:07: intact\n" +
                            Path("good.txt") + ":7: Přidáno 06.12.2026, 10:00: intact\n" +
                            Path("empty.txt") + ": no sections\n");

    // One changed byte in the signed part breaks only its own section; the next one stays intact.
    const CliRun changed = Verify({Path("changed.txt")});
    EXPECT_EQ(changed.code, 1);
    EXPECT_NE(changed.out.find(":2: Přidáno 05.12.2026, 09:07: broken"), std::string::npos);
    EXPECT_NE(changed.out.find(":7: Přidáno 06.12.2026, 10:00: intact"), std::string::npos);

    const CliRun missing = Verify({Path("changed.txt"), Path("none.txt"), Path("good.txt")});
    // A file that cannot be read gives 2, which wins over changed.txt's 1 and goes to standard
    // error.
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.err, "kaskom: " + Path("none.txt") + ": cannot be read\n");
    EXPECT_EQ(Verify({dir.Path().string()}).code, 2);  // a directory is no journal
}

TEST_F(JournalCheckTest, FifoIsRefusedAtOnceAndStandardInputIsReadInOrder) {
    // No writer: an open that waited for one would never return.
    ASSERT_EQ(::mkfifo(Path("fifo.txt").c_str(), 0644), 0);
    // The FIFO has no writer, so opening it for reading would block. Code 2 shows it was refused
    // before any open.
    EXPECT_EQ(Verify({Path("fifo.txt")}).code, 2);

    const std::string journal = Section("05.12.2026, 09:07", "abc", kAbcDigest);
    // Both "-" and "/dev/stdin" read standard input, and the output uses the name exactly as
    // given.
    for (const std::string name : {"-", "/dev/stdin"}) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        ASSERT_EQ(::write(pipeEnds[1], journal.data(), journal.size()),
                  static_cast<ssize_t>(journal.size()));
        ::close(pipeEnds[1]);
        // Standard input is swapped for the pipe's read end only for the call, then restored from
        // the saved copy.
        const int savedInput = ::dup(STDIN_FILENO);
        ::dup2(pipeEnds[0], STDIN_FILENO);
        ::close(pipeEnds[0]);
        const CliRun run = Verify({name});
        ::dup2(savedInput, STDIN_FILENO);
        ::close(savedInput);
        EXPECT_EQ(run.code, 0) << name << run.err;
        EXPECT_EQ(run.out, name + ":2: Přidáno 05.12.2026, 09:07: intact\n");
    }
}

TEST_F(JournalCheckTest, BytesWithoutAnySectionAreNoSectionsAndNotIntact) {
    dir.Write("text.txt", "just some text\r\n");
    dir.Write("zeros.bin", std::string(4096, '\0'));
    // Files with bytes but no section print "no sections" and give 1, where an empty file gives 0.
    for (const std::string& path : {Path("zeros.bin"), Path("text.txt")}) {
        SCOPED_TRACE(path);
        const CliRun run = Verify({path});
        EXPECT_EQ(run.out, path + ": no sections\n");
        EXPECT_EQ(run.code, 1);  // nothing here is a journal: not intact
    }
    // Bytes after an intact section that start no further section still break the file.
    dir.Write("tail.txt", Section("05.12.2026, 09:07", "abc", kAbcDigest) + "garbage");
    // The trailing "garbage" starts no section, but it still adds a broken entry after the intact
    // one, so the code is 1.
    const CliRun tail = Verify({Path("tail.txt")});
    EXPECT_EQ(tail.code, 1);
    EXPECT_NE(tail.out.find(":2: Přidáno 05.12.2026, 09:07: intact\n"), std::string::npos);
    EXPECT_NE(tail.out.find(": broken"), std::string::npos) << tail.out;
}

TEST_F(JournalCheckTest, TruncatedOrOverlongSignatureIsBroken) {
    const std::string first = Section("05.12.2026, 09:07", "abc", kAbcDigest);
    struct Case {
        const char* what;
        std::string text;
    };
    // The first case has a second section with no signature. In the second, the digest of 40
    // characters plus 24 zeros makes 64, which is too long.
    const Case cases[] = {
        {"signature line deleted", first + "\r\n\x02P\xF8id\xE1no 06.12.2026, 10:00\r\n\r\nxyz"},
        {"signature of 64 characters",
         Section("05.12.2026, 09:07", "abc", std::string(kAbcDigest) + std::string(24, '0'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("j.txt", c.text);
        const JournalFileCheck check = CheckJournalFile(Path("j.txt"));
        ASSERT_TRUE(check.readable);
        ASSERT_FALSE(check.sections.empty());
        EXPECT_EQ(check.sections.back().verdict, SectionVerdict::Broken);
        EXPECT_FALSE(check.Intact());
        EXPECT_EQ(Verify({Path("j.txt")}).code, 1);
    }
}

TEST_F(JournalCheckTest, MenuEntryShowsTheVerdict) {
    dir.Write("good.txt", Section("05.12.2026, 09:07", "abc", kAbcDigest));
    dir.Write("bad.txt", Section("05.12.2026, 09:07", "abc", kEmptyDigest));
    dir.Write("empty.txt", "");
    dir.Write("zeros.bin", std::string(4096, '\0'));
    // Each call takes the next answer. The final nullopt stands for a cancelled dialog, for which
    // the call returns false and shows no message.
    dialogs.files = {Path("good.txt"), Path("bad.txt"), Path("empty.txt"), Path("zeros.bin"),
                     std::nullopt};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(VerifyJournalFromMenu(context));
    EXPECT_FALSE(VerifyJournalFromMenu(context));
    // The zero-filled file gets the same message as the empty one: neither holds a section.
    EXPECT_EQ(output.Messages(), (std::vector<std::string>{
                                     "Soubor žurnálu je v pořádku.", "Soubor žurnálu je porušen.",
                                     "Soubor neobsahuje žádný úsek žurnálu.",
                                     "Soubor neobsahuje žádný úsek žurnálu."}));
    // The first file request is checked for its journal filter label and for starting in the
    // program directory.
    EXPECT_EQ(dialogs.fileRequests[0].filters[0].label, "Soubory žurnálu");
    EXPECT_EQ(dialogs.fileRequests[0].startDirectory, dir.Prefix());
}

}  // namespace
}  // namespace kaskom
