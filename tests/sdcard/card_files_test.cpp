/*
 * Tests the card-file helpers against a temporary program directory. CardDirectory resolves a card
 * location against ProgramDir. CopyCardData copies the card data file into work01.tmp, optionally
 * within the limit that CardDataLimitOf works out from the description. ConvertCardDescription
 * turns the binary description into one comma-separated header line and returns the record length,
 * the sum of its size bytes. The fixture fills in the command's three file names, which these
 * calls look up.
 */
#include "sdcard/card_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

class CardFilesTest : public ::testing::Test {
  protected:
    // `output` is declared before `session`, so it is already built when the session is
    // constructed with it. The card subfolder exists for the tests that read from "card/".
    CardFilesTest() : session(output) {
        session.settings.ProgramDir = program.Prefix();
        session.command.CardDataName = "Pludt.sda";
        session.command.CardDescriptionName = "Pludt.fdc";
        session.command.DescriptionFileName = "P_PLU.fds";
        std::filesystem::create_directories(program / "card");
    }

    test::TempDir program;
    RecordingOutput output;
    Session session;
};

// Byte i is i*3+1, so 12 bytes run 01, 04, 07 up to 22. The last three bytes, 0x1C, 0x1F and 0x22
// (28, 31 and 34), are the only sizes present.
std::string Description(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(i * 3 + 1));
    return bytes;
}

// An empty location gives ProgramDir, a relative one is appended to ProgramDir with a trailing
// slash, and an absolute one is kept. Without ProgramDir a relative location stays relative.
TEST_F(CardFilesTest, CardDirectoryFollowsTheLocation) {
    EXPECT_EQ(CardDirectory(session, ""), program.Prefix());
    EXPECT_EQ(CardDirectory(session, "card"), program.Prefix() + "card/");
    EXPECT_EQ(CardDirectory(session, "/media/x/SHARP/"), "/media/x/SHARP/");
    session.settings.ProgramDir.clear();
    EXPECT_EQ(CardDirectory(session, "card"), "card/");
}

// The 20000 bytes cycle through every value from 0 to 250. The file is named PLUDT.SDA while the
// command says Pludt.sda, so the lookup must ignore case. The copy goes to work01.tmp in
// ProgramDir, and the returned count equals the size.
TEST_F(CardFilesTest, CopiesTheDataFileByteForByte) {
    std::string data;
    for (int i = 0; i < 20000; ++i) data.push_back(static_cast<char>(i % 251));
    test::WriteFile(program / "card" / "PLUDT.SDA", data);  // found ignoring case
    EXPECT_EQ(CopyCardData(session, program.Prefix() + "card/"), data.size());
    EXPECT_EQ(program.Read("work01.tmp"), data);
}

// Unary + turns each captureless lambda into a function pointer, so the braced list has one
// element type. ProgramDir holds no card files, and both calls must raise {30, 1}.
TEST_F(CardFilesTest, MissingCardFilesFailToOpen) {
    for (const auto& call :
         {+[](Session& s) { CopyCardData(s, s.settings.ProgramDir); },
          +[](Session& s) { ConvertCardDescription(s, s.settings.ProgramDir); }}) {
        EXPECT_EQ(test::FailureOf([&] { call(session); }), (test::Raised{30, 1}));
    }
}

// Bytes 2–3 and 5–6 are joined into four-digit fields (0FA0, 1234). The five given sizes are
// followed by 75 zero sizes up to 80 in all. The returned length is 8+8+2+8+16 = 42, and the bytes
// past kCardDescriptionSize do not reach the line.
TEST_F(CardFilesTest, DescriptionBecomesTheHeaderLine) {
    // A PLU header: code 11 in record mode, capacity 0x0FA0, set 01, sizes 08 08 02 08 10.
    std::string fdc = {
        0x11, 0x00, 0x0F, static_cast<char>(0xA0), 0x05, 0x12, 0x34, 0x01, 0x07, 0x08, 0x08,
        0x02, 0x08, 0x10};
    fdc.resize(kCardDescriptionSize, '\0');
    fdc += "trailing bytes are ignored";
    program.Write("Pludt.fdc", fdc);
    EXPECT_EQ(ConvertCardDescription(session, program.Prefix()), 8u + 8 + 2 + 8 + 16);
    std::string expected = "11,00,0FA0,05,1234,01,07,08,08,02,08,10";
    for (int i = 5; i < 80; ++i) expected += ",00";
    EXPECT_EQ(program.Read("P_PLU.fds"), expected + "\r\n");
}

// Every size is 0xFF, so summing them as unsigned gives 80*255 = 20400. The 89 bytes print as 89
// hex pairs, but the two joined pairs leave 87 fields, hence 86 commas.
TEST_F(CardFilesTest, RecordLengthAddsAllEightySizesUnsigned) {
    std::string fdc(kCardDescriptionSize, static_cast<char>(0xFF));
    program.Write("Pludt.fdc", fdc);
    EXPECT_EQ(ConvertCardDescription(session, program.Prefix()), 80u * 255);
    const std::string line = program.Read("P_PLU.fds");
    EXPECT_EQ(line.size(), 2u * 89 + 86 + 2);  // 87 fields, 86 commas, CR LF
}

// Twelve bytes give the nine header bytes and three sizes, summing to 28+31+34. The line then ends
// on a comma with no CR LF. An empty description yields length 0 and an empty output file, with no
// failure.
TEST_F(CardFilesTest, ShortDescriptionStopsWithoutError) {
    program.Write("Pludt.fdc", Description(12));
    EXPECT_EQ(ConvertCardDescription(session, program.Prefix()), 28u + 31 + 34);
    EXPECT_EQ(program.Read("P_PLU.fds"), "01,04,070A,0D,1013,16,19,1C,1F,22,");
    program.Write("Pludt.fdc", "");
    EXPECT_EQ(ConvertCardDescription(session, program.Prefix()), 0u);
    EXPECT_EQ(program.Read("P_PLU.fds"), "");
}

// Each case first copies exactly the limit, then rewrites the data one byte longer. The copy must
// then raise the case's code, yet work01.tmp still holds exactly `limit` bytes.
TEST_F(CardFilesTest, CardDataBeyondWhatTheConversionUsesIsNotCopied) {
    // Byte 2 (stream file code) 0 selects record mode; records of 2 + 1 bytes.
    std::string record(kCardDescriptionSize, '\0');
    record[0] = 0x11;
    record[9] = 2;
    record[10] = 1;
    std::string stream(kCardDescriptionSize, '\0');
    stream[1] = static_cast<char>(0xD0);
    struct Case {
        std::string description;
        std::uint64_t limit;
        test::Raised raised;
    };
    // The record description has sizes 2 and 1, giving 3-byte records, and its limit is 60001 such
    // records. The stream description's limit is 16384 bytes.
    const Case cases[] = {{record, 3 * 60001, {66, 1}}, {stream, 16384, {31, 133}}};
    const std::string dir = program.Prefix() + "card/";
    for (const Case& c : cases) {
        test::WriteFile(program / "card" / "Pludt.fdc", c.description);
        test::WriteFile(program / "card" / "Pludt.sda", std::string(c.limit, 'x'));
        const CardDataLimit limit = CardDataLimitOf(session, dir);
        EXPECT_EQ(limit.bytes, c.limit);
        EXPECT_EQ(CopyCardData(session, dir, limit), c.limit);  // all of it fits

        test::WriteFile(program / "card" / "Pludt.sda", std::string(c.limit + 1, 'x'));
        EXPECT_EQ(test::FailureOf([&] { CopyCardData(session, dir, limit); }), c.raised);
        EXPECT_EQ(program.Read("work01.tmp").size(), c.limit);
    }
}

}  // namespace
}  // namespace kaskom
