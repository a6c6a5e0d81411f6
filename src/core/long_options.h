// ParseLongOptions: the "-" options of a command line, read as GNU getopt_long reads them.
//
// A person who knows other Linux programs expects these spellings to work, and they do:
// bundled short options ("-hV"), a short option's value attached or in the next argument
// ("-CDIR", "-C DIR"), a long option's value after "=" or in the next argument
// ("--directory=DIR", "--directory DIR"), any unambiguous prefix of a long option
// ("--vers"), options anywhere among the other arguments, "--" ending the options and a
// lone "-" being an ordinary argument. Errors are worded as getopt_long words them.
//
// The parser keeps no state between calls (getopt_long keeps its position in globals), so
// a program may read its command line more than once. A program lists its options once in
// a table; adding an option is one more entry:
//
//   constexpr LongOption kOptions[] = {{"help", 'h', OptionArgument::None, kHelp}, ...};
//   const ParsedArguments parsed = ParseLongOptions(args.subspan(1), kOptions);
//   if (!parsed.error.empty()) ... // "unrecognized option '--foo'"
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kaskom {

enum class OptionArgument {
    None,      ///< a switch: "--help"; "--help=x" is an error
    Required,  ///< "--directory=DIR", "--directory DIR", "-CDIR", "-C DIR"
    Optional,  ///< only attached: "--color=always", "-cX"; "--color" alone has no value
};

struct LongOption {
    std::string_view name;  ///< the long name without "--"; empty: short option only
    char shortName = 0;     ///< the short letter; 0: long option only
    OptionArgument argument = OptionArgument::None;
    int id = 0;  ///< what the caller switches on
};

struct ParsedOption {
    int id = 0;
    std::string value;      ///< the argument; empty for a switch
    bool hasValue = false;  ///< an Optional option was given a value
};

struct ParsedArguments {
    std::vector<ParsedOption> options;  ///< in the order given
    std::vector<std::string> operands;  ///< every other argument, in order
    std::string error;  ///< the first error, e.g. "unrecognized option '--foo'"; empty: none
};

/// Reads `args` (the arguments after the program's name) against `table`. Stops at the first
/// error; `options` and `operands` then hold what was read before it.
ParsedArguments ParseLongOptions(std::span<const std::string> args,
                                 std::span<const LongOption> table);

}  // namespace kaskom
