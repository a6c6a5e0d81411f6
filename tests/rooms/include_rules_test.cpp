// The rooms of the source tree: every include keeps to tests/rooms/allowed_includes.txt.
#include "rooms/include_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace kaskom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Parsed, this gives three folders: src/core and sim with no extra rooms, and src/convert with
// "core". The whole-line comment, the comment after the rooms and the runs of spaces must all be
// skipped.
constexpr std::string_view kSmallRules =
    "# comment\n"
    "src/core:\n"
    "src/convert:  core   # may use core\n"
    "sim:\n";

/// A source tree with the folders of kSmallRules and the given files.
class SmallTree {
  public:
    // Creates each folder named in kSmallRules, so the tree matches the table before any file is
    // written.
    SmallTree() {
        for (const char* folder : {"src/core", "src/convert", "sim"}) {
            std::filesystem::create_directories(dir_ / folder);
        }
    }
    // Parent folders are created first, because names such as src/convert/nested/x.cpp or
    // src/extra/new.cpp lie below folders the constructor did not make.
    void Write(const std::string& name, std::string_view text) {
        std::filesystem::create_directories((dir_ / name).parent_path());
        WriteFile(dir_ / name, text);
    }
    // The table is parsed again on every call, so a test can pass its own rules; kSmallRules is
    // the default.
    std::vector<std::string> Check(std::string_view rules = kSmallRules) const {
        return CheckTree(dir_.Path(), ParseIncludeRules(rules));
    }

  private:
    // Root of the tree; the expected messages show file paths relative to it, such as
    // "src/core/session.cpp:2".
    TempDir dir_;
};

TEST(IncludeRules, ReadsFoldersAndRoomsAndRefusesMalformedLines) {
    const IncludeRules rules = ParseIncludeRules(std::string(kSmallRules) +
                                                 "src/jobs blocks\n"     // no colon
                                                 "src/core: blocks\n");  // again
    EXPECT_EQ(rules.allowed.size(), 3u);
    EXPECT_THAT(rules.allowed.at("src/convert"), ElementsAre("core"));
    EXPECT_THAT(rules.allowed.at("src/core"), IsEmpty());
    EXPECT_THAT(rules.errors, ElementsAre(HasSubstr("line 5"), HasSubstr("line 6")));
}

// Each include here passes: the folder's own room (convert, sim), a room its rule allows (core), a
// quoted path with no folder part ("local.h") and angle includes such as <string>.
TEST(IncludeRules, AllowsOwnRoomNeighboursAndAllowedRooms) {
    SmallTree tree;
    tree.Write("src/core/error.h", "#pragma once\n#include <string>\n");
    tree.Write(
        "src/convert/download.cpp",
        "#include \"convert/download.h\"\n#include \"core/error.h\"\n#include \"local.h\"\n");
    tree.Write("sim/main.cpp", "#include \"sim/register.h\"\n");
    EXPECT_THAT(tree.Check(), IsEmpty());
}

TEST(IncludeRules, ReportsEveryForbiddenInclude) {
    SmallTree tree;
    tree.Write("src/core/session.cpp", "// up\n#include \"convert/download.h\"\n");
    tree.Write("src/convert/nested/x.cpp", "  #  include \"serial/port.h\"\n");
    tree.Write("sim/framing.cpp", "#include \"core/error.h\"\n");
    tree.Write("src/core/up.h", "#include \"../convert/x.h\"\n");
    EXPECT_THAT(tree.Check(),
                UnorderedElementsAre(
                    HasSubstr("src/convert/nested/x.cpp:1: src/convert may not include room "
                              "\"serial\""),
                    HasSubstr("src/core/session.cpp:2: src/core may not include room "
                              "\"convert\""),
                    HasSubstr("src/core/up.h:1: \"../convert/x.h\" leaves its folder"),
                    HasSubstr("sim/framing.cpp:1: sim may not include room \"core\"")));
}

// Both <QString> and <QtCore/QThread> count as Qt headers, while <queue> does not. The folder
// src/extra has no rule, so it gets one message of its own, and its Qt include is still reported.
TEST(IncludeRules, KeepsQtInTheWindowAndEveryRoomInTheTable) {
    SmallTree tree;
    tree.Write("src/convert/view.cpp", "#include <QString>\n#include <queue>\n");
    tree.Write("sim/thread.cpp", "#include <QtCore/QThread>\n");
    tree.Write("src/extra/new.cpp", "#include <QWidget>\n");
    EXPECT_THAT(tree.Check(),
                UnorderedElementsAre(HasSubstr("src/extra: no rule"),
                                     HasSubstr("src/convert/view.cpp:1: Qt header <QString>"),
                                     HasSubstr("sim/thread.cpp:1: Qt header <QtCore/QThread>"),
                                     HasSubstr("src/extra/new.cpp:1: Qt header <QWidget>")));
}

// core, jobs and blocks each allow the next and close a loop, giving one message per room. convert
// only depends on that loop, so it gets no message.
TEST(IncludeRules, FindsCyclesBetweenRooms) {
    EXPECT_THAT(FindCycles(ParseIncludeRules(kSmallRules)), IsEmpty());
    const IncludeRules cyclic = ParseIncludeRules(
        "src/core: jobs\nsrc/blocks: core\nsrc/jobs: blocks\nsrc/convert: core\n");
    EXPECT_THAT(FindCycles(cyclic),
                UnorderedElementsAre(HasSubstr("\"blocks\""), HasSubstr("\"core\""),
                                     HasSubstr("\"jobs\"")));
}

// The real tree against the real table.
TEST(IncludeRules, SourceTreeKeepsToItsRooms) {
    // KASKOM_SOURCE_DIR must be defined by the build. The real table has to parse cleanly, stay
    // free of cycles and match the tree.
    const std::filesystem::path root = KASKOM_SOURCE_DIR;
    const IncludeRules rules =
        ParseIncludeRules(ReadFile(root / "tests/rooms/allowed_includes.txt"));
    EXPECT_THAT(rules.errors, IsEmpty());
    EXPECT_THAT(FindCycles(rules), IsEmpty());
    EXPECT_THAT(CheckTree(root, rules), IsEmpty());
}

}  // namespace
}  // namespace kaskom::test
