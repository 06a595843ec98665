// The one reader of the programs' command lines (`morvane`, its command line, and
// `morvane-thumbnailer`): GNU getopt_long's rules. Long options may be abbreviated while
// unambiguous and take their value as `--output=DIR` or `--output DIR`; short ones as `-o DIR`
// or `-oDIR`, and may be grouped (`-lx`); options may come anywhere before `--`, which ends
// them; "-" alone is an operand. The operands keep their order whatever the options around them,
// and the reading is the same whether POSIXLY_CORRECT is set or not.
#pragma once
#include <string>
#include <vector>

namespace cli {

struct OptionRule {
    int id;                // the caller's name for it, given back in ParsedOption::id
    const char* longName;  // "output" for --output; nullptr for a short option only
    char shortName;        // 'o' for -o; 0 for a long option only
    bool takesValue;
};

struct ParsedOption {
    int id;
    std::string value;  // for an option that takes one
};

struct ParsedArguments {
    std::vector<ParsedOption> options;  // in the order given
    std::vector<std::string> operands;  // every other argument, in the order given
    // The first argument that could not be read, and what was wrong with it ("unknown option
    // '--bogus'", "option '--output' needs a value"); empty when all were read. The reading
    // stops there: `options` and `operands` hold what came before it.
    std::string error;
    std::string errorWord;  // that argument as it was written
};

// Reads `arguments` (those after the program's name) against `rules`. getopt_long's state is
// set afresh for each call, so a process may read several command lines (the tests do); it is
// process-wide, so calls must not overlap between threads.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments, const std::vector<OptionRule>& rules);

}  // namespace cli
