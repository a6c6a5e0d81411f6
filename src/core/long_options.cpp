/*
 * Reader walks the argument list once and sorts each word into an operand, the "--" that ends the
 * options, a long option or a bundle of short letters. ReadLong and ReadShorts look the word up in
 * the table and may take the following argument as a value by advancing next, the same cursor Read
 * loops on, so a consumed value is never read again as an operand. The first failure stores its
 * text through Fail and ends the walk, and ParseLongOptions returns whatever was gathered up to
 * then.
 */
#include "core/long_options.h"

namespace kaskom {
namespace {

struct Reader {
    std::span<const std::string> args;
    std::span<const LongOption> table;
    std::size_t next = 0;  ///< the argument after the one being read
    ParsedArguments parsed;

    bool Fail(std::string text) {
        parsed.error = std::move(text);
        return false;
    }

    /// The entry `name` names: the exact name, else the only entry it is a prefix of.
    const LongOption* FindLong(std::string_view name, std::string_view written) {
        std::vector<const LongOption*> candidates;
        for (const LongOption& option : table) {
            // An entry with an empty name is a short option only, and it must be skipped because
            // an empty name would be a prefix of every name.
            if (option.name.empty()) continue;
            if (option.name == name) return &option;
            if (option.name.starts_with(name)) candidates.push_back(&option);
        }
        // Entries that are one option under two spellings are no ambiguity.
        bool oneOption = !candidates.empty();
        // With "color" and "colour" under the same id and argument kind, "--col" matches both yet
        // yields the first. If either differs, the message lists both as possibilities.
        for (const LongOption* option : candidates) {
            oneOption = oneOption && option->id == candidates.front()->id &&
                        option->argument == candidates.front()->argument;
        }
        if (oneOption) return candidates.front();
        if (candidates.empty()) {
            Fail("unrecognized option '" + std::string(written) + "'");
            return nullptr;
        }
        std::string text = "option '" + std::string(written) + "' is ambiguous; possibilities:";
        for (const LongOption* option : candidates)
            text += " '--" + std::string(option->name) + "'";
        Fail(std::move(text));
        return nullptr;
    }

    bool ReadLong(std::string_view arg) {
        const std::string_view body = arg.substr(2);
        const auto equals = body.find('=');
        const std::string_view name = body.substr(0, equals);
        // written is "--" plus the name without any "=value", so "--foo=1" is reported as "--foo".
        const std::string_view written = arg.substr(0, 2 + name.size());
        const LongOption* option = FindLong(name, written);
        if (option == nullptr) return false;
        // Errors name the full entry, so "--dir" is reported as "--directory".
        const std::string full = "--" + std::string(option->name);
        ParsedOption taken{option->id, {}, false};
        if (equals != std::string_view::npos) {
            if (option->argument == OptionArgument::None) {
                return Fail("option '" + full + "' doesn't allow an argument");
            }
            taken.value = std::string(body.substr(equals + 1));
            taken.hasValue = true;
        } else if (option->argument == OptionArgument::Required) {
            if (next >= args.size()) return Fail("option '" + full + "' requires an argument");
            taken.value = args[next++];
            taken.hasValue = true;
        }
        parsed.options.push_back(std::move(taken));
        return true;
    }

    const LongOption* FindShort(char letter) const {
        for (const LongOption& option : table) {
            if (option.shortName == letter) return &option;
        }
        return nullptr;
    }

    bool ReadShorts(std::string_view arg) {
        // For "-hCDIR", h is pushed as a switch and C takes "DIR", which ends the word.
        for (std::size_t i = 1; i < arg.size(); ++i) {
            const LongOption* option = FindShort(arg[i]);
            if (option == nullptr) {
                return Fail("invalid option -- '" + std::string(1, arg[i]) + "'");
            }
            ParsedOption taken{option->id, {}, false};
            if (option->argument != OptionArgument::None) {
                // The rest of the word is the value; a required one may stand in the next.
                if (i + 1 < arg.size()) {
                    taken.value = std::string(arg.substr(i + 1));
                    taken.hasValue = true;
                } else if (option->argument == OptionArgument::Required) {
                    if (next >= args.size()) {
                        return Fail("option requires an argument -- '" + std::string(1, arg[i]) +
                                    "'");
                    }
                    taken.value = args[next++];
                    taken.hasValue = true;
                }
                parsed.options.push_back(std::move(taken));
                // The rest of the word was either the value or is absent, so no letters remain to
                // read.
                return true;
            }
            parsed.options.push_back(std::move(taken));
        }
        return true;
    }

    void Read() {
        bool optionsEnded = false;
        while (next < args.size()) {
            const std::string& arg = args[next++];
            // A lone "-", any word not starting with '-' and everything after "--" are operands.
            if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
                parsed.operands.push_back(arg);
            } else if (arg == "--") {
                optionsEnded = true;
            } else if (!(arg[1] == '-' ? ReadLong(arg) : ReadShorts(arg))) {
                return;
            }
        }
    }
};

}  // namespace

ParsedArguments ParseLongOptions(std::span<const std::string> args,
                                 std::span<const LongOption> table) {
    Reader reader{args, table, 0, {}};
    reader.Read();
    return std::move(reader.parsed);
}

}  // namespace kaskom
