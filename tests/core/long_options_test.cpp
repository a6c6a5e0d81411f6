// ParseLongOptions reads a command line as GNU getopt_long does: the same argument vectors
// go through glibc's getopt_long, which is the oracle, and through the parser.
#include "core/long_options.h"

#include <getopt.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kaskom {
namespace {

// Short options use their own letter as id, so getopt_long returns the same value for either
// spelling; long-only ids start at 300, above any char (kVerify 301, kColor 302).
enum { kHelp = 'h', kVersion = 'V', kDirectory = 'C', kVerbose = 300, kVerify, kColor };

// Each entry holds a name, a short letter (0 for none), an argument kind and an id; it must agree
// with the glibc table in Glibc and with its "hVC:" string.
constexpr LongOption kTable[] = {
    {"help", 'h', OptionArgument::None, kHelp},
    {"version", 'V', OptionArgument::None, kVersion},
    {"directory", 'C', OptionArgument::Required, kDirectory},
    {"verbose", 0, OptionArgument::None, kVerbose},
    {"verify-journal", 0, OptionArgument::None, kVerify},
    {"color", 0, OptionArgument::Optional, kColor},
};

/// What glibc's getopt_long makes of `args`, in the parser's terms (errors only as "error").
ParsedArguments Glibc(std::vector<std::string> args) {
    // getopt_long needs the all-null entry to end the table; a null flag makes it return val.
    static const option longOptions[] = {
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {"directory", required_argument, nullptr, kDirectory},
        {"verbose", no_argument, nullptr, kVerbose},
        {"verify-journal", no_argument, nullptr, kVerify},
        {"color", optional_argument, nullptr, kColor},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long starts scanning at argv[1], so a program name fills argv[0].
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay alive while getopt_long runs.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ParsedArguments parsed;
    // optind 0 makes glibc reset its internal scan state, which each new vector needs; opterr 0
    // stops it printing its own messages.
    optind = 0;  // a fresh scan
    opterr = 0;
    const int argc = static_cast<int>(args.size());
    // "hVC:" mirrors the short letters of the table, and the colon gives C a required argument.
    for (int id; (id = getopt_long(argc, argv.data(), "hVC:", longOptions, nullptr)) != -1;) {
        // Unknown, ambiguous and missing-value cases all come back here; only the fact of an error
        // is kept.
        if (id == '?' || id == ':') {
            parsed.error = "error";
            return parsed;
        }
        // A null optarg means no value. "--directory=" gives an empty value with hasValue true,
        // and that case is compared separately.
        parsed.options.push_back({id, optarg ? optarg : "", optarg != nullptr});
    }
    // glibc permutes argv so that operands end up after optind in their original order; for
    // example {"/window","job","-V","/mess"} gives option V and three operands.
    for (int i = optind; i < argc; ++i) parsed.operands.emplace_back(argv[i]);
    return parsed;
}

TEST(LongOptions, ReadsEverySpellingAsGetoptLongDoes) {
    // Abbreviations are covered: "--vers" and "--verb" are unique prefixes, while "--ver" matches
    // three names and is an error.
    const std::vector<std::vector<std::string>> lines = {
        {"-hV"},
        {"-Vh", "job"},
        {"--vers"},
        {"--he"},
        {"--verb"},
        {"-C", "/d", "job"},
        {"-C/d", "job"},
        {"-VC/d"},
        {"-VC", "/d"},
        {"--directory=/d"},
        {"--directory", "/d"},
        {"--dir=/d", "job"},
        {"--dir", "/d", "/mess"},
        {"--directory="},
        {"job", "--verify-journal", "a", "b"},
        {"a", "--", "-b", "--help"},
        {"-", "job"},
        {"--color"},
        {"--color=always", "x"},
        {"--col", "never"},
        {"/window", "job", "-V", "/mess"},
        // Errors: unknown, ambiguous, a value where none is taken, a missing value.
        {"--foo"},
        {"--ver"},
        {"-x"},
        {"--help=1"},
        {"--directory"},
        {"job", "-C"},
        {"-hx"},
    };
    for (const std::vector<std::string>& line : lines) {
        std::string shown;
        for (const std::string& arg : line) shown += arg + " ";
        SCOPED_TRACE(shown);
        const ParsedArguments ours = ParseLongOptions(line, kTable);
        const ParsedArguments glibc = Glibc(line);
        // Only the presence of an error is compared here; its wording is checked in the next test.
        EXPECT_EQ(ours.error.empty(), glibc.error.empty()) << ours.error;
        // Glibc returns at the first error, so nothing more is compared for that line.
        if (!glibc.error.empty()) continue;
        ASSERT_EQ(ours.options.size(), glibc.options.size());
        for (std::size_t i = 0; i < ours.options.size(); ++i) {
            EXPECT_EQ(ours.options[i].id, glibc.options[i].id);
            EXPECT_EQ(ours.options[i].value, glibc.options[i].value);
            EXPECT_EQ(ours.options[i].hasValue, glibc.options[i].hasValue);
        }
        EXPECT_EQ(ours.operands, glibc.operands);
    }
}

TEST(LongOptions, ErrorsAreWordedAsGetoptLongWordsThem) {
    const struct {
        std::vector<std::string> line;
        const char* error;
    } cases[] = {
        {{"--foo"}, "unrecognized option '--foo'"},
        {{"--ver"},
         "option '--ver' is ambiguous; possibilities: '--version' '--verbose' "
         "'--verify-journal'"},
        {{"--ver=1"},
         "option '--ver' is ambiguous; possibilities: '--version' '--verbose' "
         "'--verify-journal'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"--help=1"}, "option '--help' doesn't allow an argument"},
        {{"--he=1"}, "option '--help' doesn't allow an argument"},
        {{"--directory"}, "option '--directory' requires an argument"},
        {{"job", "-C"}, "option requires an argument -- 'C'"},
    };
    // The ambiguity error names "--ver" without its "=1", while "--he=1" is reported under the
    // full name "--help".
    for (const auto& c : cases) {
        EXPECT_EQ(ParseLongOptions(c.line, kTable).error, c.error);
    }
    // What was read before the error is kept: --help given first still counts.
    const ParsedArguments parsed =
        ParseLongOptions(std::vector<std::string>{"-h", "--foo"}, kTable);
    ASSERT_EQ(parsed.options.size(), 1u);
    EXPECT_EQ(parsed.options[0].id, kHelp);
}

}  // namespace
}  // namespace kaskom
