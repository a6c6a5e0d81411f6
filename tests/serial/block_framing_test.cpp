/*
 * Checks the framing helpers. FramePacket wraps a sequence character and text as STX, sequence,
 * text, two hex checksum digits and CR, and PacketChecksumOk validates such a packet. EnquiryFor
 * builds the fixed-size enquiry, and NextSequenceDigit cycles the sequence digits.
 */
#include "blocks/block_framing.h"
#include "serial/enquiry.h"

#include <gtest/gtest.h>

namespace kaskom {
namespace {

TEST(BlockFraming, CommandPacketCarriesTheWorkedChecksum) {
    EXPECT_EQ(FramePacket('0', "/99-00/"),
              "\x02"
              "0/99-00/73\r");
}

TEST(BlockFraming, HighBytesCountAsUnsigned) {
    // '1' + 0xFF + 0x81 = 0x1B1 -> sum 0xB1 -> checksum 0x4F
    const std::string packet = FramePacket('1', "\xFF\x81");
    // The two checksum digits follow STX, the sequence digit and the two text bytes, so they start
    // at index 4.
    EXPECT_EQ(packet.substr(4, 2), "4F");
    EXPECT_TRUE(PacketChecksumOk(packet));
}

TEST(BlockFraming, ChecksumCheckRejectsDamage) {
    std::string packet = FramePacket('3', "00000101AB");
    EXPECT_TRUE(PacketChecksumOk(packet));
    // Index 4 here is a text byte, so changing it leaves the stored checksum wrong.
    packet[4] = 'C';
    EXPECT_FALSE(PacketChecksumOk(packet));
    // A packet with no sequence or checksum is rejected, and so is one cut off after the first
    // checksum digit, with no second digit and no CR.
    EXPECT_FALSE(PacketChecksumOk("\x02\r"));
    EXPECT_FALSE(PacketChecksumOk(FramePacket('3', "AB").substr(0, 5)));
}

TEST(BlockFraming, EnquiryIsTenBytesForAnyTerminalField) {
    struct Case {
        const char* field;
        const char* address;
    };
    // The field is zero-padded on the left to six digits, and longer input keeps its first six.
    // Three EOTs before it and one ENQ after it make ten bytes.
    for (const Case c : {Case{"000001", "000001"}, Case{"1", "000001"}, Case{"42", "000042"},
                         Case{"", "000000"}, Case{"1234567", "123456"}}) {
        const std::string enquiry = EnquiryFor(c.field);
        ASSERT_EQ(enquiry.size(), kEnquirySize) << c.field;
        EXPECT_EQ(enquiry, std::string("\x04\x04\x04") + c.address + "\x05") << c.field;
    }
}

TEST(BlockFraming, SequenceDigitsWrap) {
    EXPECT_EQ(NextSequenceDigit('0'), '1');
    EXPECT_EQ(NextSequenceDigit('8'), '9');
    EXPECT_EQ(NextSequenceDigit('9'), '0');
}

}  // namespace
}  // namespace kaskom
