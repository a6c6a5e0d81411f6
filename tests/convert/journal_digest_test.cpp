#include "convert/journal_digest.h"

#include <gtest/gtest.h>

#include "work_dir_fixture.h"

namespace kaskom {
namespace {

using test::FailureText;

TEST(SectionDigest, KnownVectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "90bcd32f5872369ac8dc32f57a585cdd32f1b221"},
        {"", "6a175fcd4ef163b82f4a012b46e6074410566638"},
        {std::string(56, 'a'), "ef953ca1cc17d3078dc87825bf7321eebf76c805"},
        {std::string(64, 'a'), "acdc20bf98f36c7511217d9a777229e5b5ac2b34"},
    };
    for (const Case& k : cases) EXPECT_EQ(DigestHex(k.message), k.digest) << k.message.size();
}

TEST(SectionDigest, PiecesGiveTheSameDigestAsOneCall) {
    const std::string message(200, 'q');
    SectionDigest digest;
    digest.Update(std::string_view(message).substr(0, 63));
    digest.Update(std::string_view(message).substr(63));
    EXPECT_EQ(digest.FinishHex(), DigestHex(message));
    EXPECT_NE(DigestHex(message), DigestHex(message.substr(1)));
}

/// One journal section as the conversion writes it, signed over `lines`.
std::string Section(const std::string& lines) {
    return "\r\n\x02P\xF8id\xE1no 01.02.2026, 10:11\r\n\r\n" + lines + "\x02Signature:\r\n" +
           DigestHex(lines) + "\r\n";
}

class VerifyJournalTest : public test::WorkDirTest {
  protected:
    std::uint32_t Verify(const std::string& content) {
        dir.Write("JOURNAL.txt", content);
        return VerifyJournal(session, (dir / "JOURNAL.txt").string());
    }
};

TEST_F(VerifyJournalTest, CountsChangedAndBrokenSections) {
    const std::string first = Section("|abc|\r\n|------------------------------|\r\n");
    const std::string second = Section("|def|\r\n");
    EXPECT_EQ(Verify(first + second), 0u);
    EXPECT_EQ(Verify(Section("") + "\r\n"), 0u);  // an empty section, trailing line end

    std::string changed = first;
    changed[changed.find("abc")] = 'x';
    EXPECT_EQ(Verify(changed + second), 1u);
    EXPECT_EQ(Verify(changed + changed + second), 2u);

    // The last section without its "Signature:" line: the digest runs into the file end.
    const std::string unsigned_ = second.substr(0, second.find('\x02', 3));
    EXPECT_EQ(Verify(first + unsigned_), 1u);
    // Signature line present, signature missing.
    EXPECT_EQ(Verify(first + unsigned_ + "\x02Signature:\r\n"), 1u);
    // A stray STX inside a journal line is taken for the signature marker.
    EXPECT_EQ(Verify(first + Section("|a\x02"
                                     "b|\r\n")),
              1u);
    // A section that does not start with the date line.
    EXPECT_EQ(Verify(first + "\r\n\x02Xid\r\n"), 1u);
    // Garbage instead of a further section.
    EXPECT_EQ(Verify(first + "garbage"), 1u);
}

TEST_F(VerifyJournalTest, EmptyOrMissingFiles) {
    EXPECT_EQ(Verify(""), 0u);
    EXPECT_EQ(VerifyJournal(session, (dir / "none.txt").string()), 1u);
}

TEST_F(VerifyJournalTest, OverlongSignatureLineIsAnError) {
    const std::string section = Section("|x|\r\n");
    const std::string tampered =
        section.substr(0, section.size() - 2) + std::string(30, '0') + "\r\n";
    EXPECT_EQ(FailureText([&] { Verify(tampered); }), "23/1");
}

TEST_F(VerifyJournalTest, SignJournalSignsFromTheOffset) {
    dir.Write("j.txt", "headabc");
    ProgramFile file = OpenProgramFile(session, "j.txt", 'r');
    EXPECT_EQ(SignJournal(file, 4), "90bcd32f5872369ac8dc32f57a585cdd32f1b221");
}

}  // namespace
}  // namespace kaskom
