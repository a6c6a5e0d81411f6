#include "core/name_folding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_names.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

TEST(NameFolding, LatinLettersMatchAcrossCaseAndEncoding) {
    struct Case {
        std::string a, b;
        bool same;
    };
    // UTF-8 bytes written out; "\xF2" is ň and "\xD2" Ň in CP1250, "\x8A" Š, "\x9A" š.
    const std::vector<Case> cases = {
        {"DA\xC5\x87.CMD", "da\xC5\x88.cmd", true},  // DAŇ / daň in UTF-8
        {"DA\xC5\x87.CMD", "da\xF2.cmd", true},      // ... daň in CP1250 on disk
        {"da\xD2.cmd", "DA\xC5\x88.CMD", true},      // CP1250 Ň / UTF-8 ň
        {"\xC5\xA0KODA", "\x9Akoda", true},          // Š / š (CP1250)
        {"\xC3\x89RA", "\xC3\xA9ra", true},          // É / é
        {"\xC5\xB9", "\xC5\xBA", true},              // Ź / ź (odd upper)
        {"\xC5\xB8", "\xC3\xBF", true},              // Ÿ / ÿ
        {"da\xC5\x88", "dan", false},                // ň is not n
        {"\xC3\x97", "\xC3\xB7", false},             // × and ÷ are no letters
        {"TIMD.cmd", "timd.CMD", true},
        {"timd", "timd2", false},
        {"\xC5\x88", "\xC5", false},  // cut sequence: CP1250 Ĺ
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameNameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameNameIgnoringCase(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

TEST(NameFolding, CommandFileWithAccentedNameIsFoundInEitherEncoding) {
    for (const std::string stored : {"da\xC5\x88.cmd", "da\xF2.cmd"}) {
        test::TempDir dir;
        dir.Write(stored, "x");
        EXPECT_EQ(ResolveFileName(dir.Prefix() + "DA\xC5\x87.cmd"), dir.Prefix() + stored);
        EXPECT_TRUE(FileExists(dir.Prefix() + "da\xC5\x87.CMD"));
    }
}

}  // namespace
}  // namespace kaskom
