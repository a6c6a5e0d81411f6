// The status screen grid, the headless output and the error texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/error_messages.h"
#include "core/headless_output.h"
#include "core/status_screen.h"

namespace kaskom {
namespace {

// Rows come back padded with blanks to the screen width.
std::string Trimmed(std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

TEST(StatusScreenTest, TwentySixLinesScrollTheFirstAway) {
    StatusScreen screen;
    for (int i = 0; i < 25; ++i) screen.Write("line " + std::to_string(i) + "\r");
    screen.Write("line 25");
    EXPECT_EQ(Trimmed(screen.Row(0)), "line 1");
    EXPECT_EQ(Trimmed(screen.Row(23)), "line 24");
    EXPECT_EQ(Trimmed(screen.Row(24)), "line 25");
    EXPECT_EQ(screen.CursorRow(), 24);
    EXPECT_EQ(screen.CursorColumn(), 7);
}

TEST(StatusScreenTest, LongLineWrapsOnceWithAutowrap) {
    StatusScreen screen;
    // 85 characters: 80 fill row 0 and the remaining 5 wrap onto row 1.
    screen.Write(std::string(80, 'a') + "bbbbb");
    EXPECT_EQ(screen.Row(0), std::string(80, 'a'));
    EXPECT_EQ(Trimmed(screen.Row(1)), "bbbbb");
    EXPECT_EQ(screen.CursorColumn(), 5);

    StatusScreen noWrap;
    noWrap.Autowrap = false;
    noWrap.Write(std::string(79, 'a') + "xyz");
    EXPECT_EQ(noWrap.Row(0), std::string(79, 'a') + "z");  // the last column is overwritten
    EXPECT_EQ(noWrap.CursorRow(), 0);
}

TEST(StatusScreenTest, ControlCharacters) {
    StatusScreen screen;
    int bells = 0;
    screen.bell = [&] { ++bells; };
    // Two backspaces move from column 3 to column 1, X replaces the b there, and "\a" rings the
    // bell without printing anything.
    screen.Write("abc\b\bX\a");
    EXPECT_EQ(Trimmed(screen.Row(0)), "aXc");
    EXPECT_EQ(bells, 1);
    // Backspace stops at column 0.
    screen.Write("\b\b\b\b\b");
    EXPECT_EQ(screen.CursorColumn(), 0);

    // With NewLine off, "\r" only returns to column 0 of the same row.
    screen.NewLine = false;
    screen.Write("\rZ");
    EXPECT_EQ(Trimmed(screen.Row(0)), "ZXc");
    screen.Write("\n");
    EXPECT_EQ(screen.CursorRow(), 1);
    EXPECT_EQ(screen.CursorColumn(), 1);  // LF keeps the column
}

TEST(HeadlessOutputTest, MessageIsOneLineAndStatusEchoesOnlyWhenAsked) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    {
        HeadlessOutput output(stream);
        output.ShowMessage("Chyba 30, 1, LastError 2. \nChyba otevreni souboru",
                           MessageIcon::Exclamation);
        // Printed before EchoStatus(true), this line reaches the screen grid but not the stream.
        output.PrintStatus("quiet line", true);
        // In this test Ask answers with the value passed to it.
        EXPECT_TRUE(output.Ask("?", true));
        EXPECT_FALSE(output.Ask("?", false));
        output.EchoStatus(true);
        // The leading "\r" is dropped. "half" and " done\r" join into one stream line.
        output.PrintStatus("\rPracuji se souborem P_TAX.dat.", true);
        output.PrintStatus("half", false);
        output.PrintStatus(" done\r", false);
        EXPECT_EQ(Trimmed(output.ScreenRow(0)), "quiet line");
    }
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(stream);
    // The message's embedded newline is removed and the "kaskom: " prefix is added.
    EXPECT_EQ(text,
              "kaskom: Chyba 30, 1, LastError 2. Chyba otevreni souboru\n"
              "Pracuji se souborem P_TAX.dat.\n"
              "half done\n");
}

TEST(ErrorMessagesTest, TextsAsStored) {
    EXPECT_EQ(ErrorMessage(5), "Enquiry send error");
    // Texts keep their stored trailing blanks; the codes checked below are each exactly 18
    // characters.
    EXPECT_EQ(ErrorMessage(6), "Send packet error ");
    EXPECT_EQ(ErrorMessage(11), "Timeout           ");
    for (std::uint32_t code : {5u, 6u, 7u, 8u, 9u, 11u}) EXPECT_EQ(ErrorMessage(code).size(), 18u);
    EXPECT_EQ(ErrorMessage(33), "Chyba formatu prijimanych dat ");
    EXPECT_EQ(ErrorMessage(51), "Chyba obsahu prikazoveho souborku");
    EXPECT_EQ(ErrorMessage(108), "Sit - chyba kontrolniho souctu  ");
    EXPECT_EQ(ErrorMessage(202), "Chyba cmd pro SD kartu - adresa obsahuje písmeno jednotky");
    // Codes without a text, including 0 and very large values, give an empty string.
    EXPECT_EQ(ErrorMessage(0), "");
    EXPECT_EQ(ErrorMessage(75), "");
    EXPECT_EQ(ErrorMessage(222), "");
    EXPECT_EQ(ErrorMessage(500), "Interni chyba - spatny parametr");
    EXPECT_EQ(ErrorMessage(4000000000u), "");
}

}  // namespace
}  // namespace kaskom
