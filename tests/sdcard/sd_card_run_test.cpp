// End to end: the real kaskom binary runs SD-card command files in a temporary program
// directory, on card files made here, and /cardfind reports the card of a drive table.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "kaskom_runner.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

namespace fs = std::filesystem;

// Each int is narrowed to char, so values up to 0xFF keep their byte pattern.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int v : values) bytes.push_back(static_cast<char>(v));
    return bytes;
}

/// A card description: file codes, set number 01 and the given field sizes.
std::string Description(int recordCode, int streamCode, std::initializer_list<int> sizes) {
    // Nine header bytes come first (the two file codes, 0F A0, zeros, set 01, 00), then the sizes,
    // then zeros up to 89 bytes. With PluDescription this becomes the line
    // "11,00,0FA0,00,0000,01,00,08,...".
    std::string fdc = Bytes({recordCode, streamCode, 0x0F, 0xA0, 0x00, 0x00, 0x00, 0x01, 0x00});
    fdc += Bytes(sizes);
    fdc.resize(89, '\0');
    return fdc;
}

// A PLU record under the first description of code 11 (sizes 08 08 02 08 10 00 00 00 0A 0A,
// 62 bytes) and the data-file line it becomes.
std::string PluRecord(int number, const std::string& name16) {
    // The fields take 8+8+2+8+16+10+10 = 62 bytes, matching PluDescription's sizes. Byte 7 carries
    // `number`, so 0x34 appears in the line as the digits "34", which is why the caller passes
    // 0x34+i here and 34+i to PluLine.
    std::string record = Bytes({0, 0, 0, 0, 0, 0, 0x12, number});       // N8
    record += Bytes({0x05, 0x0B, 0x81, 0x02, 0xFF, 0x02, 0x03, 0x04});  // N1 B B N1 P1 B N1 N1
    record += Bytes({0xAA, 0xBB});                                      // P2
    record += Bytes({0x00, 0x00, 0x01, 0x99, 0x00, 0x00, 0x02, 0x50});  // N4 N4
    record += name16;                                                   // T16
    record += Bytes({0x00, 0x00, 0x00, 0x01, 0x23, 0x40, 0x00, 0x00, 0x05, 0x0D});  // S6 S4
    record += Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});  // S6 S4
    return record;
}

std::string PluLine(const std::string& number2, const std::string& name16) {
    return "00000000000012" + number2 + ",05,1,0,3,1,0,0,0,0,0,1,02,2,03,04,00000199,00000250,\"" +
           name16 + "\",+00000001234,-0000050,+00000000000,+0000000\r\n";
}

// The sizes sum to 8+8+2+8+16+0+0+0+10+10 = 62, one PluRecord.
std::string PluDescription() {
    return Description(0x11, 0x00, {0x08, 0x08, 0x02, 0x08, 0x10, 0, 0, 0, 0x0A, 0x0A});
}

/// A stream under description C3 ("71N2+"): 142 bytes, one line of 71 four-digit fields.
std::string StreamData() {
    // The bytes are 0 to 141, two per field under the stream description.
    std::string data;
    for (int i = 0; i < 142; ++i) data.push_back(static_cast<char>(i));
    return data;
}

// Each byte becomes two hex digits, so 142 bytes make 71 four-digit fields. A comma follows every
// odd byte except the last (i = 141), which is followed by CR LF.
std::string StreamLine() {
    std::string line;
    const char* digits = "0123456789ABCDEF";
    for (int i = 0; i < 142; ++i) {
        line += digits[i >> 4];
        line += digits[i & 15];
        if (i % 2 == 1) line += i == 141 ? "\r\n" : ",";
    }
    return line;
}

// Journal records: 30 bytes each, followed on the card by CR LF.
std::string JournalControl(int announced) {
    // Byte 29 holds `announced` + 1. The tests pass the number of text records that follow: 3 for
    // three lines, 1 for one.
    std::string record(30, '\0');
    record[0] = 0x42;
    record[26] = 0x01;
    record[27] = 0x02;
    record[29] = static_cast<char>(announced + 1);
    return record;
}

/// A text record: one printed line, padded with blanks to 30 characters.
std::string JournalText(const std::string& text) {
    // resize pads shorter text with blanks and would cut text longer than 30 characters.
    std::string record = text;
    record.resize(30, ' ');
    return record;
}

class SdCardRun : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so no test runs without the
    // binary.
    void SetUp() override {
        if (!test::InstallKaskom(program.Path())) GTEST_FAIL() << "KASKOM_BUILD_DIR not set";
    }

    /// Runs kaskom with `args` in the program directory; KASKOM_DRIVES set when given.
    int Run(const std::string& args, std::optional<std::string> drives = std::nullopt) {
        // Without `drives`, KASKOM_DRIVES is removed, so the caller's environment cannot choose a
        // card. Passing "" sets the variable empty instead.
        return test::RunKaskom(program.Path(),
                               drives ? "KASKOM_DRIVES='" + *drives + "'" : "env -u KASKOM_DRIVES",
                               args);
    }

    /// Writes the card data and description files `name`.sda and `name`.fdc into `dir`.
    void Card(const fs::path& dir, const std::string& name, const std::string& sda,
              const std::string& fdc) {
        fs::create_directories(dir);
        test::WriteFile(dir / (name + ".sda"), sda);
        test::WriteFile(dir / (name + ".fdc"), fdc);
    }

    // The log ends in CR LF, so `end` finds the last line's terminator and `start` the one before
    // it. For "a\r\nb\r\n", end = 4 and start = 1, which gives "b". With a single line, start is
    // npos and the line is read from 0.
    std::string LastLogLine(const std::string& log = "era.log") {
        const std::string text = program.Read(log);
        const std::size_t end = text.rfind("\r\n");
        const std::size_t start = text.rfind("\r\n", end - 1);
        return text.substr(start == std::string::npos ? 0 : start + 2,
                           end - (start == std::string::npos ? 0 : start + 2));
    }

    test::TempDir program;
};

// The PLU files are named in upper case here, so the search ignores case. Each journal record, the
// control record included, is followed on the card by CR LF. The final /90-00/ command is logged
// like the downloads.
TEST_F(SdCardRun, RecordStreamAndJournalDownloads) {
    const fs::path card = program / "card";
    const std::string names[] = {"Chleba kmin     ", "Rohlik          ", "Mleko 1l        "};
    std::string plu, pluDat;
    for (int i = 0; i < 3; ++i) {
        plu += PluRecord(0x34 + i, names[i]);
        pluDat += PluLine(std::to_string(34 + i), names[i]);
    }
    Card(card, "PLUDT", plu, PluDescription());
    Card(card, "Frekeytb", StreamData(), Description(0x00, 0xC3, {}));
    std::string journal;
    const std::string lines[] = {JournalText("Uctenka 1"), JournalText("Chleba      12.34"),
                                 JournalText("Celkem      12.34")};
    journal += JournalControl(3) + "\r\n";
    for (const std::string& line : lines) journal += line + "\r\n";
    Card(card, "Ejfile", journal, Description(0xA0, 0x00, {0x00, 0x1E}));
    program.Write("sd.cmd",
                  "SDCARD,,,card,era\r\n/20-00/11/;P_PLU\r\n/20-00/C3/;STREAM\r\n"
                  "/20-00/A0/;JOURNAL\r\n/90-00/\r\n");

    EXPECT_EQ(Run("sd.cmd"), 0) << program.Read("stderr.txt");
    EXPECT_EQ(program.Read("P_PLU.dat"), pluDat);
    // The ten given sizes are followed by 70 zero sizes, 80 in all.
    std::string fds = "11,00,0FA0,00,0000,01,00,08,08,02,08,10,00,00,00,0A,0A";
    for (int i = 10; i < 80; ++i) fds += ",00";
    EXPECT_EQ(program.Read("P_PLU.fds"), fds + "\r\n");
    EXPECT_EQ(program.Read("STREAM.dat"), StreamLine());

    const std::string text = program.Read("JOURNAL.txt");
    const std::string opening = "\r\n\x02P\xF8id\xE1no ";
    EXPECT_EQ(text.substr(0, opening.size()), opening);
    std::string signedPart = "|------------------------------|\r\n";
    for (const std::string& line : lines) signedPart += "|" + line + "|\r\n";
    // The framed part runs from just after the first blank line to the "\x02Signature:" marker: a
    // dashed frame line, then each record between bars.
    const std::size_t start = text.find("\r\n\r\n") + 4;
    const std::size_t signature = text.find("\x02Signature:\r\n");
    ASSERT_NE(signature, std::string::npos);
    EXPECT_EQ(text.substr(start, signature - start), signedPart);
    // After the 13-byte marker come exactly 40 bytes and a closing CR LF.
    EXPECT_EQ(text.size(), signature + 13 + 40 + 2);

    const std::string log = program.Read("era.log");
    // Every command, /90-00/ included, must log code 00 with place 0000.
    EXPECT_NE(log.find(",00,,/20-00/11/;C,0000\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(",00,,/20-00/C3/;C,0000\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(",00,,/20-00/A0/;C,0000\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(",00,,/90-00/;C,0000\r\n"), std::string::npos) << log;
    EXPECT_EQ(program.Read("err"), "0");
    EXPECT_EQ(program.Read("tk"), "1");
}

// The C drive is labelled SYSTEM and is skipped, while E (label SHARP1) holds the card under
// SHARP\DATA. With /d the work file stays behind and equals the card data byte for byte.
TEST_F(SdCardRun, LabelledCardAndDebugKeepsTheWorkFile) {
    test::TempDir volume;
    std::string plu = PluRecord(0x01, "Rohlik          ");
    Card(volume / "SHARP" / "DATA", "Pludt", plu, PluDescription());
    fs::create_directories(volume / "SHARP");
    program.Write("sd.cmd", "SDCARD,SHARP,,\\SHARP\\DATA,card\r\n/20-00/11/;P_PLU\r\n");
    const std::string drives =
        "C=" + program.Path().string() + ":SYSTEM;E=" + volume.Path().string() + ":SHARP1";
    EXPECT_EQ(Run("sd.cmd /d", drives), 0) << program.Read("stderr.txt");
    EXPECT_EQ(program.Read("P_PLU.dat"), PluLine("01", "Rohlik          "));
    EXPECT_EQ(program.Read("work01.tmp"), plu);

    // With only a MYSHARP drive no card is found, and exit code 200 is logged into card.log, the
    // log named in the command line. substr(16) drops the first 16 characters of the log line.
    EXPECT_EQ(Run("sd.cmd", "E=" + volume.Path().string() + ":MYSHARP"), 200);
    EXPECT_EQ(LastLogLine("card.log").substr(16), ",200,,/20-00/11/;C,0033");
}

TEST_F(SdCardRun, DamagedCardFilesEndWithTheirCodes) {
    struct Case {
        const char* what;
        std::string command, name, sda, fdc;
        int code;
        std::string place;
    };
    // One byte over the 16384-byte stream limit that card_files_test expects.
    std::string tooLong(16385, '\x11');
    std::string journalNoLf =
        JournalControl(1) + "\r\n" + JournalText(std::string(30, 'A')) + "\rX";
    std::string journalNoCr = JournalControl(1) + "\n\n";
    // For each case the exit code must show up in the last log line's code field. Where a place is
    // given, the line must also end with those four characters; "description cut off" checks no
    // place.
    const Case cases[] = {
        {"record cut off", "/20-00/11/;P_PLU", "Pludt", PluRecord(1, std::string(16, 'a')) + "abc",
         PluDescription(), 35, "0054"},
        {"stream too long", "/20-00/C3/;STREAM", "Frekeytb", tooLong, Description(0x00, 0xC3, {}),
         31, "0133"},
        {"journal record without CR", "/20-00/A0/;J", "Ejfile", journalNoCr,
         Description(0xA0, 0x00, {0x00, 0x1E}), 35, "0064"},
        {"journal record without LF", "/20-00/A0/;J", "Ejfile", journalNoLf,
         Description(0xA0, 0x00, {0x00, 0x1E}), 35, "0065"},
        {"description cut off", "/20-00/11/;P_PLU", "Pludt", PluRecord(1, std::string(16, 'a')),
         PluDescription().substr(0, 40), 52, ""},
        {"no data file", "/20-00/11/;P_PLU", "Other", "", PluDescription(), 30, "0001"},
        {"upload needs a register", "/10-00/;P_PLU", "Pludt", "", "", 51, "0046"},
        {"records of length zero", "/20-00/AE/;X", "Ebltxtdt", "data", Description(0xAE, 0x00, {}),
         35, "0055"},
        {"more records than a command takes", "/20-00/5A/;P_MANG", "Mangdt",
         std::string(60002 * 3, '\x01'), Description(0x5A, 0x00, {0x01, 0x02}), 66, "0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Card(program / "card", c.name, c.sda, c.fdc);
        program.Write("sd.cmd", "SDCARD,,,card,era\r\n" + c.command + "\r\n");
        EXPECT_EQ(Run("sd.cmd"), c.code) << program.Read("stderr.txt");
        const std::string line = LastLogLine();
        EXPECT_NE(line.find("," + std::to_string(c.code) + ",,"), std::string::npos) << line;
        if (!c.place.empty()) {
            EXPECT_EQ(line.substr(line.size() - 4), c.place) << line;
        }
        EXPECT_EQ(program.Read("err"), "1");
        // The card folder is removed between cases, so no case sees an earlier one's files; "no
        // data file" relies on Pludt.sda being absent.
        fs::remove_all(program / "card");
    }
}

TEST_F(SdCardRun, LabelAndDriveLetterAreRefused) {
    program.Write("sd.cmd", "SDCARD,SHARP,,E:\\SHARP,era\r\n/20-00/11/;P_PLU\r\n");
    // An empty drive table is set, and the label with a drive letter is refused with 202 at place
    // 0001, as LabelWithDriveLetterIsRefused expects.
    EXPECT_EQ(Run("sd.cmd", ""), 202);
    EXPECT_EQ(LastLogLine().substr(16), ",202,,/20-00/11/;C,0001");
}

TEST_F(SdCardRun, CardFindReportsTheDrive) {
    test::TempDir volume;
    fs::create_directories(volume / "SHARP");
    const std::string drives =
        "C=" + program.Path().string() + ":SHARP;E=" + volume.Path().string() + ":SHARP1";
    // Nothing here makes a SHARP directory in the program directory, so C is skipped despite its
    // SHARP label. E is found, giving 5, and its slashed root is written to cardf.
    EXPECT_EQ(Run("/cardfind", drives), 5);
    EXPECT_EQ(program.Read("cardf"), volume.Prefix() + "\r\n");
    // Started as /hledejkartu with an empty table, the program exits 0 and writes "0\r\n" into
    // cardf, as a search that finds nothing does.
    EXPECT_EQ(Run("/hledejkartu", ""), 0);
    EXPECT_EQ(program.Read("cardf"), "0\r\n");
}

}  // namespace
}  // namespace kaskom
