// Every file of the sample register, read over the pty and converted by the PC's download
// conversion: the simulator's headers and records fit the format descriptions.
#include <string>
#include <vector>

#include "convert/download.h"
#include "sim_fixture.h"

namespace kaskom::test {
namespace {

class SimDownloadTest : public SimFixture {
  protected:
    /// Reads file `code` into `name`.dat and converts it; returns the error raised, if any.
    std::pair<std::uint32_t, std::uint32_t> Download(const std::string& code,
                                                     const std::string& name) {
        session.command.DataFileName = name + ".dat";
        session.command.DescriptionFileName = name + ".fds";
        const auto raised = Read("/20-00/" + code + "/");
        if (raised.first != 0) return raised;
        try {
            RunDownloadConversion(session, LinkKind::Serial);
        } catch (const Failure& failure) {
            return {failure.Code(), failure.Place()};
        }
        return {0, 0};
    }
};

TEST_F(SimDownloadTest, EverySampleFileConverts) {
    for (const std::string& code : sim.Memory().FileCodes()) {
        SCOPED_TRACE(code);
        const auto raised = Download(code, "F" + code);
        // The description of code 33 reads 12 bytes (N12) of records whose sizes add up to 11.
        const std::pair<std::uint32_t, std::uint32_t> expected =
            code == "33" ? std::make_pair(35u, 55u) : std::make_pair(0u, 0u);
        EXPECT_EQ(raised, expected);
        EXPECT_TRUE(dir.Exists("F" + code + ".dat"));
    }
}

TEST_F(SimDownloadTest, PluAndTaxTableReadAsAPersonExpects) {
    ASSERT_EQ(Download("11", "P_PLU"), std::make_pair(0u, 0u));
    const std::string plu = dir.Read("P_PLU.dat");
    EXPECT_TRUE(plu.starts_with("0000000000000001,")) << plu.substr(0, 80);
    EXPECT_NE(plu.find(",00001990,00001990,\"ROHLIK          \","), std::string::npos);
    EXPECT_TRUE(dir.Read("P_PLU.fds").starts_with("11,00,0FA0,00,0000,01,00,08,08,02,08,10,"));

    ASSERT_EQ(Download("D6", "P_TAX"), std::make_pair(0u, 0u));
    const std::string tax = dir.Read("P_TAX.dat");
    EXPECT_TRUE(tax.starts_with("01,01,00210000,0000,00000000,0000,000000\r\n"))
        << tax.substr(0, 60);
    EXPECT_NE(tax.find("02,01,00150000,"), std::string::npos);
}

}  // namespace
}  // namespace kaskom::test
