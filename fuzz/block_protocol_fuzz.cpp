// The register's answers as the block protocol reads them, from a scripted line.
//   byte 0: the session (0 read, 1 read after an answered enquiry, 2 send, 3 command only);
//   the rest: the bytes the register sends, 0xFE standing for a read that times out.
#include "blocks/work_file.h"
#include "fuzz_support.h"
#include "serial/block_protocol.h"
#include "support/scripted_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaskom;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::uint8_t kind = fuzz::TakeByte(input) % 4;
    fuzz::FuzzSession fuzz;
    Session& session = fuzz.session;
    session.settings.TerminalText = "000001";
    session.settings.ByteTimeout = 1;
    session.command.CommandText = kind == 2 ? "/10-00/" : kind == 3 ? "/30-00/" : "/20-00/11/";
    fuzz::WriteProgramFile("work02.tmp",
                           "\x02"
                           "1/HDR1/A600000000000100\x30\x30\r\x02"
                           "20000010010541424344"
                           "00\r");

    test::ScriptedLine line;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size(); ++i) {
        if (i == input.size() || input[i] == '\xFE') {
            line.Feed(input.substr(start, i - start));
            if (i < input.size()) line.FeedTimeout();
            start = i + 1;
        }
    }
    fuzz::Guarded([&] {
        BlockProtocol protocol(session, line);
        switch (kind) {
            case 0:
            case 1:
                protocol.ReadSession(kind == 1);
                break;
            case 2:
                protocol.SendSession();
                break;
            default:
                protocol.CommandSession();
        }
    });
    return 0;
}
