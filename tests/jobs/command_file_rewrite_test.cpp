/*
 * Tests how the header line of command files in ProgramDir is rewritten with a port, speed and
 * terminal number. Single-file calls, the directory walk, the dialog-driven menu action and the
 * found-values pass are all covered. Each test builds a Session over a RecordingOutput and a fresh
 * TempDir, then checks file bytes, inodes, messages and status text after the call. Only serial
 * headers may change, a failing rewrite must leave the file byte-identical, and a changed file is
 * replaced by rename rather than rewritten in place.
 */
#include "jobs/command_file_rewrite.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

// Terminal 000001, port 1 and speed code 7 match the fixture defaults (port 1, 38400 baud,
// terminal 1), so rewriting with the defaults produces identical bytes.
constexpr const char* kSerial = "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n/10-00/;P_TIME\r\n";
constexpr const char* kNetwork = "192.168.1.10,192.168.1.20,era\r\n/20-00/D6/;P_TAX\r\n";
// Network and SDCARD headers are the negative cases: no rewrite may touch them.
constexpr const char* kSdCard = "SDCARD,,,,era\r\n/20-00/D6/;P_TAX\r\n";

class RewriteTest : public ::testing::Test {
  protected:
    // The members are initialised in declaration order (dir, output, session), so output already
    // exists when session is built on it.
    RewriteTest() : session(output) {
        session.settings.ProgramDir = dir.Prefix();
        session.settings.PortNumber = 1;
        session.settings.BaudRate = 38400;
        session.settings.TerminalNumber = 1;
    }

    void SetValues(std::uint32_t port, std::uint32_t baud, std::uint32_t terminal) {
        session.settings.PortNumber = port;
        session.settings.BaudRate = baud;
        session.settings.TerminalNumber = terminal;
    }

    test::TempDir dir;
    RecordingOutput output;
    Session session;
};

// Widening the port from "1" to "12" inserts one byte at offset 8, directly after "000001,1", and
// shifts the rest of the file unchanged. Port 3 then shrinks the field back to one digit.
TEST_F(RewriteTest, PortOneToTwelveAddsOneCharacterAndChangesNothingElse) {
    dir.Write("a.cmd", kSerial);
    SetValues(12, 38400, 1);
    RewritePort(session, "a.cmd");
    std::string expected = kSerial;
    expected.insert(8, "2");
    EXPECT_EQ(dir.Read("a.cmd"), expected);
    EXPECT_EQ(dir.Read("a.cmd").size(), std::string(kSerial).size() + 1);

    SetValues(3, 38400, 1);
    RewritePort(session, "a.cmd");
    EXPECT_EQ(dir.Read("a.cmd"), "000001,3,7,1,era\r\n/20-00/D6/;P_TAX\r\n/10-00/;P_TIME\r\n");
}

TEST_F(RewriteTest, SpeedAndTerminalAreWrittenInPlace) {
    dir.Write("a.cmd", kSerial);
    // The test expects 57600 baud to become speed code '8' and terminal 7 to become the
    // zero-padded six-digit text "000007".
    SetValues(1, 57600, 7);
    RewriteSpeed(session, "a.cmd");
    RewriteTerminal(session, "a.cmd");
    EXPECT_EQ(dir.Read("a.cmd"), "000007,1,8,1,era\r\n/20-00/D6/;P_TAX\r\n/10-00/;P_TIME\r\n");
}

TEST_F(RewriteTest, ShortTerminalFieldIsReplacedWithoutOverrunningThePort) {
    // The one-character terminal field "1" grows to six digits while the port field after its
    // comma is kept.
    dir.Write("a.cmd", "1,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
    SetValues(1, 38400, 7);
    RewriteTerminal(session, "a.cmd");
    EXPECT_EQ(dir.Read("a.cmd"), "000007,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
}

TEST_F(RewriteTest, AllCommandFilesOfTheExtensionAreRewrittenOthersStayByteIdentical) {
    dir.Write("serial.cmd", kSerial);
    dir.Write("UPPER.CMD", "000003,4,5,1,ERA\r\n/99-00/;STS\r\n");
    dir.Write("net.cmd", kNetwork);
    dir.Write("card.cmd", kSdCard);
    dir.Write("other.txt", kSerial);
    std::filesystem::create_directory(dir / "folder.cmd");
    // The extension match is case-insensitive (UPPER.CMD is rewritten), and the directory named
    // folder.cmd and the .txt file are skipped. The last two arguments are false here, and the
    // test expects no message and no status text.
    SetValues(12, 57600, 7);

    EXPECT_EQ(RewriteCommandFiles(session, kRewriteAll, false, false), 1);

    EXPECT_EQ(dir.Read("serial.cmd"),
              "000007,12,8,1,era\r\n/20-00/D6/;P_TAX\r\n/10-00/;P_TIME\r\n");
    EXPECT_EQ(dir.Read("UPPER.CMD"), "000007,12,8,1,ERA\r\n/99-00/;STS\r\n");
    EXPECT_EQ(dir.Read("net.cmd"), kNetwork);
    EXPECT_EQ(dir.Read("card.cmd"), kSdCard);
    EXPECT_EQ(dir.Read("other.txt"), kSerial);
    EXPECT_TRUE(output.Messages().empty());
    EXPECT_TRUE(output.Status().empty());
}

TEST_F(RewriteTest, WhatSelectsTheFieldsAndTheReport) {
    struct Case {
        unsigned what;
        const char* header;
        const char* report;
    };
    // The test expects 1, 2 and 4 to select port, speed and terminal respectively, each with its
    // own report, and 3 to have a combined report. It expects 7 to write all three silently, and 5
    // and 0 to leave the header as it was.
    const Case cases[] = {
        {1, "000001,12,7,1,era", "\rV prikazovych souborech bylo prepsano cislo portu.\r"},
        {2, "000001,1,8,1,era", "\rV prikazovych souborech byla prepsana rychlost.\r"},
        {3, "000001,12,8,1,era", "\rPrikazove soubory byly nastaveny na novy port a rychlost.\r"},
        {4, "000007,1,7,1,era", "\rV prikazovych souborech bylo prepsano cislo terminalu.\r"},
        {7, "000007,12,8,1,era", ""},
        {5, "000001,1,7,1,era", ""},
        {0, "000001,1,7,1,era", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir fresh;
        RecordingOutput out;
        Session s(out);
        s.settings.ProgramDir = fresh.Prefix();
        s.settings.PortNumber = 12;
        s.settings.BaudRate = 57600;
        s.settings.TerminalNumber = 7;
        fresh.Write("a.cmd", std::string("000001,1,7,1,era\r\n/99-00/;STS\r\n"));
        // The last argument is true here, so the report for the chosen fields is expected in the
        // status text. The return value is 1 for every mask, including 0.
        EXPECT_EQ(RewriteCommandFiles(s, c.what, false, true), 1);
        EXPECT_EQ(fresh.Read("a.cmd"), std::string(c.header) + "\r\n/99-00/;STS\r\n");
        EXPECT_EQ(out.Status(), c.report);
    }
}

TEST_F(RewriteTest, NoCommandFileIsReportedExceptUnderFind) {
    // With no command file present, one message is recorded and the call still returns 1. With
    // FindMode set, the same situation stays silent.
    EXPECT_EQ(RewriteCommandFiles(session, kRewritePort, false, false), 1);
    ASSERT_EQ(output.Messages().size(), 1u);
    EXPECT_EQ(output.Messages()[0], "Prikazovy soubor nenalezen.");

    RecordingOutput quiet;
    Session find(quiet);
    find.settings.ProgramDir = dir.Prefix();
    find.settings.FindMode = true;
    EXPECT_EQ(RewriteCommandFiles(find, kRewriteAll, false, false), 1);
    EXPECT_TRUE(quiet.Messages().empty());
}

TEST_F(RewriteTest, MissingProgramDirectoryIsALookupFailure) {
    session.settings.ProgramDir = dir.Prefix() + "missing/";
    // A ProgramDir that does not exist fails with code 89, place 9 instead of being treated as an
    // empty directory.
    EXPECT_EQ(test::FailureOf([&] { RewriteCommandFiles(session, kRewritePort, false, false); }),
              (test::Raised{89, 9}));
}

TEST_F(RewriteTest, ErrorPlacesAndTheFileStaysUnchanged) {
    struct Case {
        const char* text;
        void (*rewrite)(Session&, std::string_view);
        std::uint32_t place;
    };
    // The first field may hold 63 characters but not 64, and the text after "000001,1" may hold
    // 2048 characters but not 2049. The "Fits" cases must succeed and change the file.
    const std::string longFirst = std::string(64, '0') + ",1,7,1,era\r\n";
    const std::string justFits = std::string(63, '0') + ",1,7,1,era\r\n";
    const std::string longRest = "000001,1" + std::string(2049, ',');
    const std::string restFits = "000001,1" + std::string(2048, ',');
    const Case cases[] = {
        {"", RewritePort, 51},
        {"", RewriteSpeed, 54},
        {"", RewriteTerminal, 59},
        {"000001\r\n", RewritePort, 52},
        {"000001\r\n", RewriteSpeed, 55},
        {"000001\r\n", RewriteTerminal, 60},
        {"000001,1\r\n", RewriteSpeed, 57},
        {"000001,1,", RewriteSpeed, 58},
        {longFirst.c_str(), RewritePort, 152},
        {justFits.c_str(), RewritePort, 0},
        {longRest.c_str(), RewritePort, 153},
        {restFits.c_str(), RewritePort, 0},
    };
    SetValues(12, 57600, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        SCOPED_TRACE(c.text);
        dir.Write("a.cmd", c.text);
        // Raised{} means the call finished without failure. Any failure must leave the file
        // exactly as it was written.
        const auto raised = test::FailureOf([&] { c.rewrite(session, "a.cmd"); });
        if (c.place == 0) {
            EXPECT_EQ(raised, test::Raised{});
            EXPECT_NE(dir.Read("a.cmd"), c.text);
        } else {
            EXPECT_EQ(raised, (test::Raised{51, c.place}));
            EXPECT_EQ(dir.Read("a.cmd"), c.text);
        }
    }
}

TEST_F(RewriteTest, AllThreeValuesGoInAsOneReplacementOrNotAtAll) {
    // The port would change, then the speed field is missing: nothing may be stored.
    const std::string text = "000001,1\r\n/10-00/;P_TIME\r\n";
    dir.Write("a.cmd", text);
    SetValues(12, 57600, 7);
    // kRewriteAll would change the port, but the speed field is missing, so the whole call fails
    // with code 51, place 57 and the port change is not stored either.
    EXPECT_EQ(test::FailureOf([&] { RewriteCommandFiles(session, kRewriteAll, false, false); }),
              (test::Raised{51, 57}));
    EXPECT_EQ(dir.Read("a.cmd"), text);

    // A good header: one rename puts all three in; no temporary file is left.
    dir.Write("a.cmd", kSerial);
    RewriteFoundValues(session);
    EXPECT_EQ(dir.Read("a.cmd"), "000007,12,8,1,era\r\n/20-00/D6/;P_TAX\r\n/10-00/;P_TIME\r\n");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++entries;
    }
    // A single entry in the directory shows that no temporary file survives the rename.
    EXPECT_EQ(entries, 1u);
}

TEST_F(RewriteTest, NetworkAndNamedHeadersAreNeverClassifiedAsSerial) {
    // A leading dot, a word such as usb, or a dotted address starting with digits all mark a
    // header as non-serial, so none of the three rewrites may alter these texts.
    const char* untouched[] = {kNetwork, kSdCard, ".1,1,7,1,era\r\n", "usb,1,7,1,era\r\n",
                               "12.0.0.1,1\r\n"};
    SetValues(12, 57600, 7);
    for (const char* text : untouched) {
        SCOPED_TRACE(text);
        dir.Write("a.cmd", text);
        RewritePort(session, "a.cmd");
        RewriteSpeed(session, "a.cmd");
        RewriteTerminal(session, "a.cmd");
        EXPECT_EQ(dir.Read("a.cmd"), text);
    }
}

TEST_F(RewriteTest, RewriteKeepsTheModeAndReplacesTheFileWhole) {
    dir.Write("a.cmd", kSerial);
    ::chmod((dir / "a.cmd").c_str(), 0640);
    struct stat before {};
    ::stat((dir / "a.cmd").c_str(), &before);
    SetValues(12, 38400, 1);
    RewritePort(session, "a.cmd");
    struct stat after {};
    ::stat((dir / "a.cmd").c_str(), &after);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino);  // renamed into place, never truncated
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST_F(RewriteTest, UnchangedFileIsNotWrittenAgain) {
    dir.Write("a.cmd", kSerial);
    struct stat before {};
    ::stat((dir / "a.cmd").c_str(), &before);
    // With settings equal to the header values, nothing is written and the inode stays the same.
    RewriteCommandFiles(session, kRewriteAll, false, false);
    struct stat after {};
    ::stat((dir / "a.cmd").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(dir.Read("a.cmd"), kSerial);
}

TEST_F(RewriteTest, MenuActionUsesTheDialogValuesForBothPasses) {
    dir.Write("job.cmd", kSerial);
    dir.Write("timd.cmx", "000001,1,7,1,era\r\n/10-00/;P_TIME\r\n");
    dir.Write("card.cmx", kSdCard);
    DialogFields shown;
    // The dialog receives the current values as its preset and returns port 4, code '5' and
    // terminal text "300".
    const PortSpeedTerminalDialog dialog = [&](const DialogFields& preset) {
        shown = preset;
        return std::optional<DialogFields>(DialogFields{4, '5', "300"});
    };
    // The values reach both job.cmd and the built-in timd.cmx, with terminal "300" stored as
    // "000255". The SDCARD file stays as it was, and CommandExtension ends back at "cmd".
    EXPECT_EQ(RewriteFromMenu(session, kRewriteAll, dialog), 1);
    EXPECT_EQ(shown.PortNumber, 1u);
    EXPECT_EQ(shown.SpeedCode, '7');
    EXPECT_EQ(shown.TerminalText, "000001");
    EXPECT_EQ(dir.Read("job.cmd"), "000255,4,5,1,era\r\n/20-00/D6/;P_TAX\r\n/10-00/;P_TIME\r\n");
    EXPECT_EQ(dir.Read("timd.cmx"), "000255,4,5,1,era\r\n/10-00/;P_TIME\r\n");
    EXPECT_EQ(dir.Read("card.cmx"), kSdCard);
    EXPECT_EQ(session.settings.CommandExtension, "cmd");
}

TEST_F(RewriteTest, CancelChangesNothingAndSkipsTheSecondPass) {
    dir.Write("job.cmd", kSerial);
    dir.Write("timd.cmx", "000001,1,7,1,era\r\n/10-00/;P_TIME\r\n");
    session.settings.Debug = true;
    const PortSpeedTerminalDialog cancel = [](const DialogFields&) {
        return std::optional<DialogFields>();
    };
    // Cancelling returns 0 and must skip the second pass too: no file changes and, even with Debug
    // on, no status line.
    EXPECT_EQ(RewriteFromMenu(session, kRewritePort, cancel), 0);
    EXPECT_EQ(RewriteCommandFiles(session, kRewritePort, true, false), 0);  // no dialog at all
    EXPECT_EQ(dir.Read("job.cmd"), kSerial);
    EXPECT_EQ(dir.Read("timd.cmx"), "000001,1,7,1,era\r\n/10-00/;P_TIME\r\n");
    EXPECT_TRUE(output.Status().empty());
}

TEST_F(RewriteTest, ExtensionCmxProcessesTheBuiltInFilesTwiceWithTheSameValues) {
    dir.Write("timd.cmx", "000001,1,7,1,era\r\n/10-00/;P_TIME\r\n");
    dir.Write("job.cmd", kSerial);
    session.settings.CommandExtension = "cmx";
    session.settings.Debug = true;
    const PortSpeedTerminalDialog dialog = [](const DialogFields&) {
        return std::optional<DialogFields>(DialogFields{12, '7', "1"});
    };
    // With the extension already "cmx", timd.cmx is visited by both passes, so Debug reports it
    // twice. job.cmd is not matched at all, and the extension stays "cmx".
    EXPECT_EQ(RewriteFromMenu(session, kRewritePort, dialog), 1);
    EXPECT_EQ(dir.Read("timd.cmx"), "000001,12,7,1,era\r\n/10-00/;P_TIME\r\n");
    EXPECT_EQ(dir.Read("job.cmd"), kSerial);
    EXPECT_EQ(output.Status(),
              "Upravuji soubor timd.cmx.\rUpravuji soubor timd.cmx.\r"
              "\rV prikazovych souborech bylo prepsano cislo portu.\r");
    EXPECT_EQ(session.settings.CommandExtension, "cmx");
}

TEST_F(RewriteTest, FoundValuesGoIntoCommandAndBuiltInFiles) {
    dir.Write("job.cmd", kSerial);
    dir.Write("timd.cmx", "000001,1,7,1,era\r\n/10-00/;P_TIME\r\n");
    dir.Write("net.cmd", kNetwork);
    // RewriteFoundValues takes port 3 and 57600 baud from the settings and writes them into
    // job.cmd and timd.cmx, leaving the network file alone and the extension at "cmd".
    SetValues(3, 57600, 1);
    RewriteFoundValues(session);
    EXPECT_EQ(dir.Read("job.cmd"), "000001,3,8,1,era\r\n/20-00/D6/;P_TAX\r\n/10-00/;P_TIME\r\n");
    EXPECT_EQ(dir.Read("timd.cmx"), "000001,3,8,1,era\r\n/10-00/;P_TIME\r\n");
    EXPECT_EQ(dir.Read("net.cmd"), kNetwork);
    EXPECT_EQ(session.settings.CommandExtension, "cmd");
}

}  // namespace
}  // namespace kaskom
