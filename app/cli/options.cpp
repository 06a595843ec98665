#include "app/cli/options.h"

#include <getopt.h>

#include <cstring>

namespace cli {

namespace {

// getopt_long's value for an option without a short form: above every character.
constexpr int kLongOnly = 0x100;

int ValueOf(const std::vector<OptionRule>& rules, size_t i) {
    return rules[i].shortName != 0 ? static_cast<unsigned char>(rules[i].shortName) : kLongOnly + static_cast<int>(i);
}

const OptionRule* RuleOf(const std::vector<OptionRule>& rules, int value) {
    for (size_t i = 0; i < rules.size(); ++i) {
        if (ValueOf(rules, i) == value) return &rules[i];
    }
    return nullptr;
}

// What is wrong with `word`, which getopt_long refused: a long option that takes no value but
// was given one, an abbreviation of more than one, or no option at all.
std::string Refusal(const std::string& word, const std::vector<OptionRule>& rules) {
    if (word.rfind("--", 0) == 0) {
        const size_t equals = word.find('=');
        const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        int matches = 0;
        const OptionRule* match = nullptr;
        for (const OptionRule& rule : rules) {
            if (rule.longName == nullptr || std::strncmp(rule.longName, name.c_str(), name.size()) != 0) continue;
            if (name == rule.longName) {
                matches = 1;
                match = &rule;
                break;
            }
            ++matches;
            match = &rule;
        }
        if (matches > 1) return "ambiguous option '--" + name + "'";
        if (matches == 1 && equals != std::string::npos && !match->takesValue)
            return "option '--" + std::string(match->longName) + "' takes no value";
    }
    return "unknown option '" + word + "'";
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments, const std::vector<OptionRule>& rules) {
    // A leading '-' returns every operand in its place (code 1), so that options and operands
    // are read in one pass in the order given and the argument under reading is always
    // argv[optind] as it was before the call; ':' reports a missing value apart.
    std::string shortOptions = "-:";
    std::vector<option> longOptions;
    for (size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].shortName != 0) {
            shortOptions += rules[i].shortName;
            if (rules[i].takesValue) shortOptions += ':';
        }
        if (rules[i].longName != nullptr)
            longOptions.push_back({rules[i].longName, rules[i].takesValue ? required_argument : no_argument, nullptr,
                                   ValueOf(rules, i)});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    std::string program = "morvane";
    argv.push_back(program.data());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size() - 1);

    ParsedArguments parsed;
    optind = 0;  // 0, not 1: glibc then forgets the rest of an earlier reading (a half-read group)
    opterr = 0;
    for (;;) {
        const int at = optind < 1 ? 1 : optind;
        const int code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1) break;
        if (code == 1) {
            parsed.operands.emplace_back(optarg);
            continue;
        }
        const std::string word = at < argc ? argv[at] : "";
        if (code == '?') {
            parsed.error = Refusal(word, rules);
            parsed.errorWord = word;
            return parsed;
        }
        if (code == ':') {
            const OptionRule* rule = RuleOf(rules, optopt);
            const bool written_long = word.rfind("--", 0) == 0 && rule != nullptr && rule->longName != nullptr;
            parsed.error = "option '" +
                           (written_long ? "--" + std::string(rule->longName)
                            : rule != nullptr && rule->shortName != 0 ? std::string("-") + rule->shortName
                                                                      : word) +
                           "' needs a value";
            parsed.errorWord = word;
            return parsed;
        }
        const OptionRule* rule = RuleOf(rules, code);
        if (rule == nullptr) continue;  // not one of ours: cannot happen with our tables
        parsed.options.push_back({rule->id, rule->takesValue && optarg != nullptr ? optarg : ""});
    }
    for (int i = optind; i < argc; ++i) parsed.operands.emplace_back(argv[i]);
    return parsed;
}

}  // namespace cli
