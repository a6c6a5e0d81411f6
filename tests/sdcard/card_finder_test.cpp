/*
 * Tests the search for an SD card through a drive table, parsed by ParseDriveTable from
 * "letter=root[:label];..." text. FindCard and ScanDrives walk the drives in table order and skip
 * any whose label does not start with SHARP (case-sensitive) or whose root lacks a SHARP
 * directory. The first drive left is written into cardf in ProgramDir, and its letter's place in
 * the alphabet is returned (E 5, G 7, H 8), or 0 with "0\r\n" when none qualifies. LocateCard
 * turns the command file's CardLabel and CardPath into a location, and RunCardFindMode reads the
 * table from the environment.
 */
#include "sdcard/card_finder.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

class CardFinderTest : public ::testing::Test {
  protected:
    // ProgramDir points at a temporary directory, so cardf is written there.
    CardFinderTest() : session(output) { session.settings.ProgramDir = program.Prefix(); }

    /// A volume directory; with `sharp` it holds a SHARP directory of that name.
    std::string Volume(const std::string& name, const std::string& sharp = "SHARP") {
        // The returned path has no trailing slash; Root gives the slashed form that FindCard
        // writes into cardf.
        const std::filesystem::path path = volumes / name;
        std::filesystem::create_directories(path);
        if (!sharp.empty()) std::filesystem::create_directories(path / sharp);
        return path.string();
    }
    // The volume path with a trailing slash, as it appears in cardf and in the locations
    // LocateCard returns.
    std::string Root(const std::string& name) { return (volumes / name).string() + "/"; }

    test::TempDir program;
    test::TempDir volumes;
    RecordingOutput output;
    Session session;
};

// Only G and H qualify, and G comes first, so the answer is 7 (G). G's directory is spelled
// "sharp", so the directory test ignores case even though the label test does not. In `later`, D
// has no SHARP directory, so H is chosen.
TEST_F(CardFinderTest, LabelPrefixAndSharpDirectoryDecide) {
    const DriveTable table =
        ParseDriveTable("C=" + Volume("c") + ":MYSHARP;" +      // label does not start with SHARP
                        "D=" + Volume("d", "") + ":SHARPER;" +  // no SHARP directory
                        "E=" + Volume("e", "") + ":sharp1;" +   // the label test is case-sensitive
                        "F=" + Volume("f") + ";" +              // no label
                        "G=" + Volume("g", "sharp") + ":SHARP1;" + "H=" + Volume("h") + ":SHARPER");
    // E now has a file named SHARP, not a directory. E is skipped in any case because its label is
    // lowercase.
    test::WriteFile(volumes / "e" / "SHARP", "a file, not a directory");
    EXPECT_EQ(FindCard(session, table), 7);
    EXPECT_EQ(program.Read("cardf"), Root("g") + "\r\n");

    const DriveTable later =
        ParseDriveTable("D=" + Root("d") + ":SHARPER;H=" + Root("h") + ":SHARPER");
    EXPECT_EQ(FindCard(session, later), 8);
}

// The longer stale cardf is replaced entirely by "0\r\n". An empty drive table also gives 0.
TEST_F(CardFinderTest, NothingFoundWritesZero) {
    program.Write("cardf", "stale content that is longer\r\n");
    EXPECT_EQ(FindCard(session, ParseDriveTable("E=" + Volume("e", "") + ":SHARP")), 0);
    EXPECT_EQ(program.Read("cardf"), "0\r\n");
    EXPECT_EQ(FindCard(session, ParseDriveTable("")), 0);
    EXPECT_EQ(program.Read("cardf"), "0\r\n");
}

// In debug mode each skipped drive adds one message: a missing SHARP directory for d, and a SHARP
// that is a file for e. The status text names the drive root being looked at.
TEST_F(CardFinderTest, DebugModeTellsWhyADriveWasSkipped) {
    session.settings.Debug = true;
    Volume("d", "");
    Volume("e", "");
    test::WriteFile(volumes / "e" / "SHARP", "");
    const DriveTable table = ParseDriveTable("D=" + Root("d") + ":SHARP;E=" + Root("e") + ":SHARP");
    EXPECT_FALSE(ScanDrives(session, table, "SHARP"));
    ASSERT_EQ(output.Messages().size(), 2u);
    EXPECT_EQ(output.Messages()[0], "Nenalezl jsem adresář " + Root("d") + "SHARP.\r");
    EXPECT_EQ(output.Messages()[1], Root("e") + "SHARP není adresář!.\r");
    EXPECT_NE(output.Status().find(Root("d") + "\r"), std::string::npos);
}

// Without a label, the path is used as written, with backslashes turned into slashes. With a
// label, the path is taken inside the matching card's root.
TEST_F(CardFinderTest, LocateCardByLabelAndPath) {
    const DriveTable table = ParseDriveTable("E=" + Volume("e") + ":SHARP2");
    struct Case {
        std::string label, path;
        std::optional<std::string> location;
    };
    const Case cases[] = {
        {"", "", ""},                       // no card check
        {"", "cards\\day1", "cards/day1"},  // a path alone is used as written
        {"", "E:\\cards", "E:/cards"},      // without a label the letter is no fault
        {"SHARP", "", Root("e")},           // the card root
        {"SHARP", "\\SHARP\\DATA", Root("e") + "SHARP/DATA"},
        {"SHARP", "SHARP/DATA", Root("e") + "SHARP/DATA"},
        {"SHARPS", "", std::nullopt},  // no such card
    };
    for (const Case& c : cases) {
        session.commandFile.CardLabel = c.label;
        session.commandFile.CardPath = c.path;
        EXPECT_EQ(LocateCard(session, table), c.location) << c.label << " " << c.path;
        // When a label is given, LocateCard also writes the resolved location back into CardPath.
        if (c.location && !c.label.empty()) {
            EXPECT_EQ(session.commandFile.CardPath, *c.location);
        }
    }
}

// A drive letter is refused only together with a label, raising {202, 1}; the "E:\\cards" case
// above shows that a letter alone passes.
TEST_F(CardFinderTest, LabelWithDriveLetterIsRefused) {
    session.commandFile.CardLabel = "SHARP";
    session.commandFile.CardPath = "E:\\SHARP";
    EXPECT_EQ(test::FailureOf(
                  [&] { LocateCard(session, ParseDriveTable("E=" + Volume("e") + ":SHARP")); }),
              (test::Raised{202, 1}));
}

// ScopedEnv sets the table variable for this test's scope. B has no SHARP directory, so E is found
// and 5 is returned, and "old" in cardf is overwritten.
TEST_F(CardFinderTest, CardFindModeUsesTheEnvironmentTable) {
    program.Write("cardf", "old");
    const std::string text = "B=" + Volume("b", "") + ":SHARP;E=" + Volume("e") + ":SHARP1";
    const test::ScopedEnv drives(kDriveTableVariable, text);
    const int number = RunCardFindMode(session);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(program.Read("cardf"), Root("e") + "\r\n");
}

}  // namespace
}  // namespace kaskom
