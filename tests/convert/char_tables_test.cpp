#include "convert/char_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace kaskom {
namespace {

std::string Map(std::string_view text, std::uint8_t (*table)(std::uint8_t)) {
    std::string out;
    for (const char c : text) out.push_back(static_cast<char>(table(static_cast<std::uint8_t>(c))));
    return out;
}

TEST(CharTables, CzechLettersGoToTheRegisterAsPlainLetters) {
    const std::string caj =
        "\xC8"
        "aj";  // "Čaj" in CP1250
    EXPECT_EQ(Map(caj, ToRegisterChar), "Caj");
    EXPECT_EQ(Map(Map(caj, ToRegisterChar), ToPcChar), "Caj");
}

TEST(CharTables, AccentedLettersRoundTrip) {
    const std::string fromRegister =
        "\xA0"
        "lek";
    const std::string alek =
        "\xE1"
        "lek";  // "álek" in CP1250
    EXPECT_EQ(Map(fromRegister, ToPcChar), alek);
    EXPECT_EQ(Map(alek, ToRegisterChar), fromRegister);
}

TEST(CharTables, NoBreakSpaceComesBackAsSharpS) {
    EXPECT_EQ(ToRegisterChar(0xA0), 0xE1);
    EXPECT_EQ(ToPcChar(0xE1), 0xDF);
    EXPECT_EQ(ToPcChar(0x00), 0x20);
}

TEST(CharTables, PlainAsciiPassesBothWays) {
    for (int c = 0x01; c < 0x80; ++c) {
        EXPECT_EQ(ToPcChar(static_cast<std::uint8_t>(c)), c);
        EXPECT_EQ(ToRegisterChar(static_cast<std::uint8_t>(c)), c);
    }
}

// Every character the upload changes either comes back as itself or was replaced by a
// plain letter on purpose (or is the no-break space): catches a mistyped entry.
TEST(CharTables, UploadThenDownloadKeepsEveryCharacterTheRegisterHas) {
    for (const CharMapping& m : kUploadMappings) {
        const std::uint8_t back = ToPcChar(ToRegisterChar(m.from));
        if (m.to < 0x80) {
            EXPECT_TRUE((back >= 'A' && back <= 'Z') || (back >= 'a' && back <= 'z'))
                << std::hex << int{m.from};
        } else if (m.from != 0xA0) {
            EXPECT_EQ(back, m.from) << std::hex << int{m.from};
        }
    }
}

}  // namespace
}  // namespace kaskom
