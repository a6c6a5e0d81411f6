/*
 * Tests the logo conversion. A generated BMP is written to the temporary program directory, and
 * the scripted chooser hands its path to ConvertLogo. Each test then checks the Glogo<n>.dat text,
 * the messages and questions shown, and what the fake register received. Each output row is 96
 * hexadecimal characters (48 bytes, 384 dots) plus CR LF, so 98 bytes, for 130 rows. The density
 * tests call CheckLogoDensity and MakeLogoPreview directly on the dot bytes that follow the
 * 62-byte header.
 */
#include <gtest/gtest.h>

#include "support/logo_bmp.h"
#include "utilities/logo_conversion.h"
#include "utilities/logo_picture.h"
#include "utility_fixture.h"

namespace kaskom {
namespace {

using test::LogoBmp;

// The expected data of an all-white picture has every byte 00, so it is 130 rows of 96 zeros and
// CR LF.
std::string WhiteLogoData() {
    std::string text;
    for (int row = 0; row < 130; ++row) text += std::string(96, '0') + "\r\n";
    return text;
}

class ConvertLogoTest : public ::testing::Test, public test::UtilityFixture {
  protected:
    // The command files must be in the program directory before any run that may upload the logo.
    ConvertLogoTest() { WriteCommandFiles(); }

    // Queues the picture's path as the chooser's next answer so ConvertLogo opens it; `logo` picks
    // the data file, 2 giving Glogo2.dat.
    int Convert(const LogoBmp& picture, int logo = 1) {
        dir.Write("picture.bmp", picture.Bytes());
        dialogs.files.push_back((dir / "picture.bmp").string());
        return ConvertLogo(context, logo);
    }
};

TEST_F(ConvertLogoTest, WhitePictureConvertsSilentlyAndNoLeavesOnlyTheDataFile) {
    // Answering no to the upload question stops the run after the data file is written, so no
    // command reaches the register.
    output.AnswerQuestionsWith(false);
    EXPECT_EQ(Convert(LogoBmp()), 0);
    EXPECT_EQ(dir.Read("Glogo1.dat"), WhiteLogoData());
    EXPECT_TRUE(output.Messages().empty());
    EXPECT_EQ(output.Questions(),
              std::vector<std::string>{"Konverze provedena.\rMám nahrát logo do pokladny?"});
    EXPECT_TRUE(reg.commands.empty());
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const OpenFileRequest& request = dialogs.fileRequests[0];
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].pattern, "*.bmp");
    EXPECT_EQ(request.filters[1].label, "Všechny soubory");
    EXPECT_EQ(request.defaultExtension, "bmp");
}

TEST_F(ConvertLogoTest, RowsTopFirstAndBytesInverted) {
    output.AnswerQuestionsWith(false);
    // The first row in the file is the bottom row of the logo.
    Convert(LogoBmp().Dot(0, 0, 0x7F).Dot(129, 47, 0xFE).Dot(64, 1, 0x0F), 2);
    // File row 0 byte 0 of 0x7F is inverted to 80 in the last output row. Row 129 byte 47 of 0xFE
    // becomes 01 at the end of the first output row. Row 64 byte 1 of 0x0F becomes F0 in output
    // row 129 - 64 = 65, at characters 2 and 3.
    const std::string data = dir.Read("Glogo2.dat");
    // 130 rows of 98 bytes make 12740.
    ASSERT_EQ(data.size(), 130u * 98);
    EXPECT_EQ(data.substr(0, 98), std::string(94, '0') + "01\r\n");
    EXPECT_EQ(data.substr(129 * 98, 98), "80" + std::string(94, '0') + "\r\n");
    EXPECT_EQ(data.substr(65 * 98, 4), "00F0");
    EXPECT_FALSE(dir.Exists("Glogo1.dat"));
}

TEST_F(ConvertLogoTest, HeaderChecks) {
    struct Case {
        const char* what;
        LogoBmp picture;
        bool converted;
        bool doubtMessage;
    };
    // Each case patches one header field at its byte offset or cuts the file short. The full file
    // is 62 header bytes plus 6240 dot bytes (130 rows of 48), so 6301 bytes is one short. Every
    // accepted case here still expects the doubt message.
    const Case cases[] = {
        {"8 bits per dot", LogoBmp().Field(28, 2, 8).Field(34, 4, 49920), false, false},
        {"image size 12289", LogoBmp().Field(34, 4, 12289), false, false},
        {"image size 12288", LogoBmp().Field(34, 4, 12288), true, true},
        {"image size 0", LogoBmp().Field(34, 4, 0), true, true},
        {"not BM", LogoBmp().Field(0, 2, 0x4D42 + 1), false, false},
        {"one byte short", LogoBmp().Truncate(6301), false, false},
        {"header only", LogoBmp().Truncate(62), false, false},
        {"width 383", LogoBmp().Field(18, 4, 383), true, true},
        {"height 131", LogoBmp().Field(22, 4, 131), true, true},
        {"top-down rows", LogoBmp().Field(22, 4, static_cast<std::uint32_t>(-130)), true, true},
        {"offset 66", LogoBmp().Field(10, 4, 66), true, true},
        {"compressed", LogoBmp().Field(30, 2, 1), true, true},
        {"two planes", LogoBmp().Field(26, 2, 2), true, true},
    };
    output.AnswerQuestionsWith(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A known old data file is rewritten each time so a rejected case can be seen to leave it
        // untouched.
        dir.Write("Glogo1.dat", "old\r\n");
        // Messages accumulate over the loop; only those added after this count belong to the case.
        const std::size_t before = output.Messages().size();
        EXPECT_EQ(Convert(c.picture), c.converted ? 0 : 1);
        const std::vector<std::string> messages = output.Messages();
        std::vector<std::string> shown(messages.begin() + static_cast<long>(before),
                                       messages.end());
        if (!c.converted) {
            EXPECT_EQ(shown, std::vector<std::string>{"Format souboru neni BMP."});
            EXPECT_EQ(dir.Read("Glogo1.dat"), "old\r\n");
        } else {
            ASSERT_EQ(shown.size(), c.doubtMessage ? 1u : 0u);
            if (c.doubtMessage) {
                EXPECT_EQ(shown[0], kDoubtfulBmpMessage);
            }
            // The dot bytes stay white in every accepted case, so the output is the white data
            // whatever header field was changed.
            EXPECT_EQ(dir.Read("Glogo1.dat"), WhiteLogoData());
        }
    }
}

TEST_F(ConvertLogoTest, CancelledChooserDoesNothing) {
    // No file is queued, so the chooser acts as cancelled: the result is 1 and nothing is written
    // or shown.
    EXPECT_EQ(ConvertLogo(context, 1), 1);
    EXPECT_FALSE(dir.Exists("Glogo1.dat"));
    EXPECT_TRUE(output.Messages().empty());
}

TEST_F(ConvertLogoTest, YesSendsTheLogoWithItsCommandFile) {
    output.AnswerQuestionsWith(true);
    // With yes, the command text and the upper-case data name are recorded, and the bytes sent
    // equal the written file.
    EXPECT_EQ(Convert(LogoBmp().BlackRow(3), 2), 0);
    ASSERT_EQ(reg.commands, std::vector<std::string>{"/10-00/;GLOGO2"});
    EXPECT_EQ(reg.sent["GLOGO2"], dir.Read("Glogo2.dat"));
    EXPECT_EQ(output.Messages(), std::vector<std::string>{"Logo je v pokladně."});
}

TEST_F(ConvertLogoTest, UploadTimeOutIsReported) {
    output.AnswerQuestionsWith(true);
    context.transferTimeout = std::chrono::milliseconds(200);
    // The fake register holds every command, so the upload fails after the 200 ms time-out; the
    // conversion still returns 0 and reports the failure.
    reg.hold = true;
    EXPECT_EQ(Convert(LogoBmp()), 0);
    EXPECT_EQ(output.Messages(), std::vector<std::string>{"Nahrání loga se nepodařilo."});
}

/// The dot bytes of a picture whose rows (file order) hold the given black dots each, the
/// black dots at the left of the row.
std::string Dots(const std::vector<int>& blackPerRow) {
    // Starts from the white picture, where a black dot is a cleared bit. Each dot clears bit 0x80
    // >> (dot % 8) of byte dot / 8 in its row, read back at offset 62 + row * 48; for example, dot
    // 10 clears 0x20 of byte 1.
    LogoBmp picture;
    for (std::size_t row = 0; row < blackPerRow.size(); ++row) {
        for (int dot = 0; dot < blackPerRow[row]; ++dot) {
            const int byte = dot / 8;
            const auto old = static_cast<unsigned char>(
                picture.Bytes()[62 + row * 48 + static_cast<std::size_t>(byte)]);
            picture.Dot(static_cast<int>(row), byte,
                        static_cast<unsigned char>(old & ~(0x80 >> (dot % 8))));
        }
    }
    // Dropping the 62-byte header leaves the dot bytes in file order.
    return picture.Bytes().substr(62);
}

TEST(LogoDensity, WindowsOfEightRowsAndTheTotal) {
    struct Case {
        const char* what;
        std::vector<int> rows;
        bool warns;
    };
    const std::vector<int> allBlack(130, 384);
    // By these cases, five fully black rows within eight warn and four do not, and eight rows of
    // 306 dots do not. A total of 24960 (half of 130 * 384) alone does not warn, while 25090 does.
    const Case cases[] = {
        {"white", {}, false},
        {"all black", allBlack, true},
        {"one black row", {0, 0, 0, 384}, false},
        {"four black rows", {384, 384, 384, 384}, false},
        {"five black rows", {384, 384, 384, 384, 384}, true},
        {"rows of 306 are not dense", std::vector<int>(8, 306), false},
        {"half the picture: 24960", std::vector<int>(65, 384), true},  // windows trip first
        {"rows of 192: total 24960", std::vector<int>(130, 192), false},
        {"rows of 193: total 25090", std::vector<int>(130, 193), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckLogoDensity(Dots(c.rows)).problems > 0, c.warns);
    }
}

TEST(LogoDensity, BackwardWalkCountsRowsBeforeAndPreviewMarksTheRows) {
    // Rows 125 to 129 (file order) are black: only the backward walk from rows 129 ... finds
    // five black rows ahead of some of them, and the forward walk from 125.
    std::vector<int> rows(130, 0);
    for (int r = 125; r < 130; ++r) rows[static_cast<std::size_t>(r)] = 384;
    const std::string dots = Dots(rows);
    const DensityReport report = CheckLogoDensity(dots);
    // Five rows of 384 dots give 1920 black dots in all.
    EXPECT_EQ(report.totalBlack, 5 * 384);
    EXPECT_EQ(report.problems, 2);  // forward from 125, backward from 129
    const LogoPreview preview = MakeLogoPreview(dots, report);
    // The preview has one flag per dot and one mark per row, in print order, so index 0 is file
    // row 129.
    ASSERT_EQ(preview.black.size(), 384u * 130);
    ASSERT_EQ(preview.rowMarked.size(), 130u);
    // File row 129 is the top row of the print.
    EXPECT_TRUE(preview.rowMarked[0]);
    EXPECT_TRUE(preview.rowMarked[4]);
    EXPECT_FALSE(preview.rowMarked[1]);
    EXPECT_TRUE(preview.black[0]);
    EXPECT_FALSE(preview.black[5 * 384]);
    EXPECT_TRUE(preview.densityWarning);
}

TEST_F(ConvertLogoTest, DensityWarningStillConvertsAndShowsThePreview) {
    output.AnswerQuestionsWith(false);
    LogoBmp picture;
    // With every row black, each data byte inverts to FF.
    for (int row = 0; row < 130; ++row) picture.BlackRow(row);
    EXPECT_EQ(Convert(picture), 0);
    // The density warning is the only message, yet the result is 0 and the data file is written.
    EXPECT_EQ(output.Messages(), std::vector<std::string>{std::string(kDensityMessage)});
    EXPECT_EQ(dir.Read("Glogo1.dat").substr(0, 98), std::string(96, 'F') + "\r\n");
    ASSERT_EQ(dialogs.previews.size(), 1u);
    EXPECT_TRUE(dialogs.previews[0].densityWarning);
}

}  // namespace
}  // namespace kaskom
