// The same register content, downloaded once over the serial link from the simulated
// register and once from card files made of the register's memory, gives the same data
// files, HeaderFiles and journal section.
#include <gtest/gtest.h>

#include <filesystem>

#include "blocks/hex.h"
#include "kaskom_runner.h"
#include "sim/simulator_thread.h"
#include "support/golden.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

namespace fs = std::filesystem;

std::string HexToBytes(const std::string& digits) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<char>(HexPairToByte(digits[i], digits[i + 1])));
    }
    return bytes;
}

/// The journal text with the time of its "Přidáno" line left out: the two runs may fall
/// into different minutes.
std::string WithoutDateLine(std::string text) {
    std::size_t at = 0;
    while ((at = text.find("\x02P", at)) != std::string::npos) {
        const std::size_t end = text.find("\r\n", at);
        text.erase(at + 2, end - at - 2);
        at += 2;
    }
    return text;
}

struct Download {
    const char* code;      ///< register file code
    const char* cardName;  ///< its card file name
    const char* dataName;  ///< the command's data name
    bool journal;
};

constexpr Download kDownloads[] = {
    {"11", "Pludt", "P_PLU", false},    // record mode, PLU items
    {"A2", "Funcdt", "P_TEXT", false},  // record mode, texts
    {"D6", "Taxtb", "P_TAX", false},    // stream mode
    {"EE", "Tmlog1tb", "P_LOGO", false}, {"A0", "Ejfile", "JOURNAL", true},
};

TEST(CardVersusSerial, SameRegisterContentSameFiles) {
    test::TempDir serial, card, memory;
    if (!test::InstallKaskom(serial.Path()) || !test::InstallKaskom(card.Path())) {
        GTEST_FAIL() << "KASKOM_BUILD_DIR not set";
    }
    sim::SimOptions options;
    options.memoryDir = memory / "register";
    sim::SimulatorThread simulator(options);

    std::string serialCmd = "000001,1,7,1,era\r\n", cardCmd = "SDCARD,,,SHARP,era\r\n";
    fs::create_directories(card / "SHARP");
    for (const Download& d : kDownloads) {
        const std::vector<sim::DataSet> sets = simulator.Memory().Sets(d.code);
        ASSERT_FALSE(sets.empty()) << d.code;
        const sim::DataSet& set = sets.front();
        simulator.Memory().Store(d.code, {set});  // one data set, as a card holds
        std::string data;
        if (set.StreamMode()) {
            data = HexToBytes(set.Stream);
        } else {
            for (const std::string& record : set.Records) {
                data += HexToBytes(record);
                if (d.journal) data += "\r\n";
            }
        }
        test::WriteFile(card / "SHARP" / (std::string(d.cardName) + ".sda"), data);
        test::WriteFile(card / "SHARP" / (std::string(d.cardName) + ".fdc"),
                        HexToBytes(set.Header));
        const std::string command = std::string("/20-00/") + d.code + "/;" + d.dataName + "\r\n";
        serialCmd += command;
        cardCmd += command;
    }
    serial.Write("job.cmd", serialCmd);
    serial.Write("kaskom.ini", "zpozdeni = 0\r\n");
    card.Write("job.cmd", cardCmd);

    ASSERT_EQ(
        test::RunKaskom(serial.Path(), "KASKOM_COM1='" + simulator.DevicePath() + "'", "job.cmd"),
        0)
        << serial.Read("stderr.txt") << serial.Read("era.log");
    ASSERT_EQ(test::RunKaskom(card.Path(), "env -u KASKOM_DRIVES", "job.cmd"), 0)
        << card.Read("stderr.txt") << card.Read("era.log");

    for (const Download& d : kDownloads) {
        SCOPED_TRACE(d.code);
        const std::string name = d.dataName;
        EXPECT_EQ(card.Read(name + ".fds"), serial.Read(name + ".fds"));
        EXPECT_EQ(serial.Read(name + ".fds"), test::Golden(std::string(d.code) + ".fds"));
        if (d.journal) {
            const std::string journal = card.Read(name + ".txt");
            EXPECT_EQ(test::JournalLines(journal), test::Golden("A0.txt"));
            EXPECT_EQ(WithoutDateLine(journal), WithoutDateLine(serial.Read(name + ".txt")));
        } else {
            const std::string data = card.Read(name + ".dat");
            EXPECT_EQ(data, test::Golden(std::string(d.code) + ".dat"));
            EXPECT_EQ(data, serial.Read(name + ".dat"));
        }
    }
}

}  // namespace
}  // namespace kaskom
