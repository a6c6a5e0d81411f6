/*
 * Tests dialling and hanging up against ModemLine, whose modem status gains the RLSD bit once its
 * virtual clock reaches carrierAt and whose wait callback advances that clock. DialModem returns
 * at once if carrier is already up. Otherwise it writes "atd", the number and CRLF, then checks
 * the status after each one-second wait, for up to ModemWait waits. A number with characters that
 * could carry modem commands is refused before anything is written. Hang-up writes the escape and
 * "ath" with fixed pauses.
 */
#include "serial/modem.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "modem_line.h"
#include "support/failure_of.h"

namespace kaskom {
namespace {

using namespace std::chrono_literals;

class ModemTest : public ::testing::Test {
  protected:
    ModemTest() : session(output) {
        session.settings.ModemUse = 1;
        session.settings.ModemNumber = "0123456789";
        session.settings.ModemWait = 30;
    }

    RecordingOutput output;
    Session session;
    test::ModemLine line;
};

TEST_F(ModemTest, CarrierAlreadyPresentSendsNothing) {
    // RLSD is set on the first status read, so DialModem returns true without writing or waiting.
    line.status = kModemRlsd | kModemCts;
    EXPECT_TRUE(DialModem(session, line, line.Wait()));
    EXPECT_EQ(line.written, "");
    EXPECT_EQ(line.clock, 0ms);
}

TEST_F(ModemTest, DialsAndWaitsForTheCarrierSecondBySecond) {
    // Carrier appears at 3000 ms, after three one-second waits.
    line.carrierAt = 3000ms;
    EXPECT_TRUE(DialModem(session, line, line.Wait()));
    EXPECT_EQ(line.written, "atd0123456789\r\n");
    EXPECT_EQ(line.clock, 3000ms);
}

TEST_F(ModemTest, NoCarrierWithinModemWaitFails) {
    // Five waits of 1 s end at 5000 ms, one second before the carrier would come.
    session.settings.ModemWait = 5;
    line.carrierAt = 6000ms;
    EXPECT_FALSE(DialModem(session, line, line.Wait()));
    EXPECT_EQ(line.clock, 5000ms);
}

TEST_F(ModemTest, ModemWaitZeroFailsAtOnceAfterDialling) {
    // A failed status read before dialling does not stop the dial; with ModemWait 0 there is no
    // wait and no check after it.
    session.settings.ModemWait = 0;
    line.carrierAt = 0ms;  // would be there at the first look, but there is none
    line.status = std::nullopt;
    EXPECT_FALSE(DialModem(session, line, line.Wait()));
    EXPECT_EQ(line.written, "atd0123456789\r\n");
    EXPECT_EQ(line.clock, 0ms);
}

TEST_F(ModemTest, FailedStatusReadOrDialWriteFails) {
    line.status = std::nullopt;
    EXPECT_FALSE(DialModem(session, line, line.Wait()));
    EXPECT_EQ(line.clock, 1000ms);  // the first look after dialling stops the wait

    test::ModemLine refusing;
    // A refused dial write returns false before any wait.
    refusing.failWritesFrom = 1;
    EXPECT_FALSE(DialModem(session, refusing, refusing.Wait()));
    EXPECT_EQ(refusing.clock, 0ms);
}

TEST_F(ModemTest, DebugAndRawDebugTraceTheDial) {
    session.settings.Debug = true;
    session.settings.RawDebug = true;
    // CTS and DSR are set and carrier comes after one wait; Debug shows the dial string and
    // RawDebug the value of each status bit.
    line.status = kModemCts | kModemDsr;
    line.carrierAt = 1000ms;
    EXPECT_TRUE(DialModem(session, line, line.Wait()));
    EXPECT_EQ(output.Status(),
              "Do modemu posílám: atd0123456789\r\n*CTS: 16   DSR: 32  RI: 0   RLSD: 128 \r");
}

TEST_F(ModemTest, NumberThatCouldCarryModemCommandsIsNotDialled) {
    // The numbers hold CR, LF, a semicolon, backspaces, DEL or a high byte, and none of them is
    // dialled. The accepted number shows digits, T, W, comma, hyphen, space, parentheses, # and *
    // passing.
    for (const char* number : {"123\rath", "123\nATZ", "12;H0", "12\b\b\bz", "1\x7f", "\xe1"}) {
        session.settings.ModemNumber = number;
        test::ModemLine fresh;
        EXPECT_FALSE(DialModem(session, fresh, fresh.Wait())) << number;
        EXPECT_EQ(fresh.written, "") << number;
    }
    EXPECT_TRUE(IsSafeModemNumber("T0,123-456 (7) W#*"));
}

TEST_F(ModemTest, HangUpSendsEscapeAndAthWithTheirPauses) {
    // The escape is followed by a 1 s pause and "ath\r" by a 100 ms pause.
    HangUpModem(line, line.Wait());
    const std::vector<std::string> expected = {"write +++", "wait 1000", "write ath\r", "wait 100"};
    EXPECT_EQ(line.events, expected);
}

TEST_F(ModemTest, HangUpWriteFailuresRaise93WithTheirPlace) {
    // A failed escape write raises 93/2; a failed "ath" write raises 93/3.
    for (const auto& [failFrom, place] : {std::pair{1, 2u}, std::pair{2, 3u}}) {
        test::ModemLine failing;
        failing.failWritesFrom = failFrom;
        EXPECT_EQ(test::FailureOf([&] { HangUpModem(failing, failing.Wait()); }),
                  (test::Raised{93, place}));
    }
}

TEST_F(ModemTest, HangUpCommandStopsDiallingOpensAndHangsUpEvenWithoutModem) {
    session.settings.ModemUse = 0;
    line.openResult = false;  // the open result is not looked at
    // Even with ModemUse 0, HangUpCommand sets HangUpCommandRun, opens the port and writes both
    // hang-up strings.
    HangUpCommand(session, line, line.Wait());
    EXPECT_TRUE(session.settings.HangUpCommandRun);
    EXPECT_EQ(line.events.front(), "open");
    EXPECT_EQ(line.written, "+++ath\r");
}

}  // namespace
}  // namespace kaskom
