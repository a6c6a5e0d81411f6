/*
 * Tests OpenProgramFile, which finds a name in the session's program directory regardless of case
 * and opens it in a mode given as one character. It returns a ProgramFile that buffers reads and
 * writes and supports Seek, Tell, Size, Truncate and CopyBytes. A missing or unusable file either
 * raises Failure 30 at place 1 or, in mode 'R', returns a false object; with Debug set, the failed
 * name is also shown through the session's output.
 */
#include "core/program_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/error.h"
#include "core/file_system.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

// The members are built in declaration order, so output exists before session takes it and dir
// exists before its prefix is read.
class ProgramFileTest : public ::testing::Test {
  protected:
    // Names passed to OpenProgramFile are resolved inside this temporary directory.
    ProgramFileTest() : session(output) { session.settings.ProgramDir = dir.Prefix(); }

    test::TempDir dir;
    RecordingOutput output;
    Session session;
};

TEST_F(ProgramFileTest, OpensExistingFilesIgnoringCase) {
    dir.Write("P_TAX.dat", "abc");
    // The lower-case request finds P_TAX.dat.
    ProgramFile file = OpenProgramFile(session, "p_tax.DAT", 'r');
    EXPECT_EQ(file.ReadByte(), 'a');
    EXPECT_EQ(file.ReadRest(), "bc");
    // At end of file ReadByte returns -1.
    EXPECT_EQ(file.ReadByte(), -1);
}

TEST_F(ProgramFileTest, CreatesMissingFileAsWritten) {
    ProgramFile file = OpenProgramFile(session, "New.Fds", 'w');
    file.Write("x");
    file.Close();
    EXPECT_EQ(dir.Read("New.Fds"), "x");
}

TEST_F(ProgramFileTest, AppendModeWritesAtTheEnd) {
    dir.Write("era.log", "one\r\n");
    {
        // Mode '+' adds the new bytes after the existing ones.
        ProgramFile file = OpenProgramFile(session, "ERA.LOG", '+');
        file.Write("two\r\n");
    }
    EXPECT_EQ(dir.Read("era.log"), "one\r\ntwo\r\n");
}

TEST_F(ProgramFileTest, SeekBackOverwritesBufferedBytes) {
    ProgramFile file = OpenProgramFile(session, "out.dat", 'w');
    file.Write("12,");
    // Tell is 3 and the seek goes to 2, back over the buffered comma; "\r\n" replaces it, giving
    // "12\r\n".
    file.Seek(file.Tell() - 1);
    file.Write("\r\n");
    file.Close();
    EXPECT_EQ(dir.Read("out.dat"), "12\r\n");
}

TEST_F(ProgramFileTest, ReadAfterWriteSeesTheNewBytes) {
    // 'B' creates a missing file and allows reading back what was just written.
    ProgramFile file = OpenProgramFile(session, "rw.tmp", 'B');
    file.Write("hello");
    file.Seek(1);
    EXPECT_EQ(file.ReadByte(), 'e');
    EXPECT_EQ(file.Size(), 5u);
}

TEST_F(ProgramFileTest, LargeFilesCrossBufferBoundaries) {
    // 200000 bytes in a repeating A–Z pattern, so a chunk misplaced at a buffer boundary would
    // make the strings differ.
    std::string big(200'000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('A' + i % 26);
    {
        ProgramFile file = OpenProgramFile(session, "big.tmp", 'w');
        file.Write(big);
    }
    ProgramFile file = OpenProgramFile(session, "big.tmp", 'r');
    EXPECT_EQ(file.ReadRest(), big);
}

TEST_F(ProgramFileTest, MissingFileFailsAsSpecifiedByMode) {
    // 'R' gives a false object, 'r' raises 30 at place 1, and neither shows a message while Debug
    // is off.
    EXPECT_FALSE(OpenProgramFile(session, "absent.dat", 'R'));
    EXPECT_EQ(test::FailureOf([&] { OpenProgramFile(session, "absent.dat", 'r'); }),
              (test::Raised{30, 1}));
    EXPECT_TRUE(output.Messages().empty());
}

TEST_F(ProgramFileTest, DebugShowsTheFailedName) {
    session.settings.Debug = true;
    EXPECT_FALSE(OpenProgramFile(session, "absent.dat", 'R'));
    ASSERT_EQ(output.Messages().size(), 1u);
    EXPECT_NE(output.Messages()[0].find("absent.dat"), std::string::npos);
}

TEST_F(ProgramFileTest, UnknownModeRaises500) {
    // An unknown mode character raises 500 at place 1.
    EXPECT_EQ(test::FailureOf([&] { OpenProgramFile(session, "x", 'q'); }), (test::Raised{500, 1}));
}

TEST_F(ProgramFileTest, CopyBytesCopiesFromThePositionUpToTheLimit) {
    dir.Write("from", "0123456789");
    struct Case {
        std::uint64_t start;
        std::uint64_t limit;
        const char* copied;
    };
    // Copying starts at the current position and stops at the limit or at end of file: from 8 with
    // limit 4 only "89" remains. The return value is the number of bytes copied.
    for (const Case& c : {Case{0, kCopyAll, "0123456789"}, Case{3, kCopyAll, "3456789"},
                          Case{0, 4, "0123"}, Case{8, 4, "89"}, Case{0, 0, ""}}) {
        ProgramFile source = OpenProgramFile(session, "from", 'r');
        source.Seek(c.start);
        ProgramFile target = OpenProgramFile(session, "to", 'w');
        EXPECT_EQ(CopyBytes(source, target, c.limit), std::string(c.copied).size());
        target.Close();
        EXPECT_EQ(dir.Read("to"), c.copied) << c.start << " " << c.limit;
    }
}

TEST_F(ProgramFileTest, InputThatIsNotARegularFileFailsAsAnOpenWithoutBlocking) {
    // A FIFO opened for reading could block waiting for a writer; here it must fail with the open
    // error instead. "FIFO.CMD" is still matched regardless of case.
    ASSERT_EQ(::mkfifo((dir / "fifo.cmd").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "folder.dat");
    for (const char* name : {"FIFO.CMD", "folder.dat"}) {
        for (const char mode : {'r', 's', 'b', 'B'}) {
            try {
                OpenProgramFile(session, name, mode);
                ADD_FAILURE() << name << " opened with " << mode;
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.Code(), 30u) << name << " " << mode;
                EXPECT_EQ(failure.Place(), 1u) << name << " " << mode;
            }
        }
        // Mode 'R' gives a false object for these as well.
        EXPECT_FALSE(OpenProgramFile(session, name, 'R')) << name;
    }
}

TEST_F(ProgramFileTest, TruncateCutsWhatWasWrittenBeyondThePosition) {
    dir.Write("work", "old old old");
    // 'b' keeps the old content, so "new" overwrites only the first three bytes until Truncate at
    // Tell (3) cuts the rest.
    ProgramFile file = OpenProgramFile(session, "work", 'b');
    file.Write("new");
    file.Truncate(file.Tell());
    EXPECT_EQ(file.Size(), 3u);
    file.Close();
    EXPECT_EQ(dir.Read("work"), "new");
}

}  // namespace
}  // namespace kaskom
