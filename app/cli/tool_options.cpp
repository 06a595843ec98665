/*
 * Turns command-line arguments into an action with its checked options, or into the text of a
 * usage error. ParseArguments splits the arguments by the table kRules; ReadToolArguments then
 * goes through the parsed options twice, first for those that decide the action, then to store
 * each value through Apply. Rules that join two options wait until all values are stored, so the
 * order in which the two were given does not matter. The first problem found ends the reading, and
 * the action becomes Run only after the last check.
 */
#include "app/cli/tool_options.h"

#include <sstream>

#include "app/cli/options.h"

namespace cli {

namespace {

// These ids tie a row of kRules to its case in Apply, so a new option needs both, and a place in
// ListTakes if --list is to accept it.
enum Option {
    kHelp, kVersion, kList, kExtract, kJson, kFormat, kIndex, kSize, kOutput, kPrefix, kDigits, kStart,
    kJsonLines, kRecursive, kFilesFrom, kNull, kMain,
};

// Each row holds the id, the long name, the short letter (0 for none) and a flag that is true for
// just those options whose value Apply reads.
const std::vector<OptionRule> kRules = {
    {kHelp, "help", 0, false},      {kVersion, "version", 0, false}, {kList, "list", 'l', false},
    {kExtract, "extract", 'x', false}, {kJson, "json", 0, false},    {kFormat, "format", 'f', true},
    {kIndex, "index", 'i', true},   {kSize, "size", 's', true},      {kOutput, "output", 'o', true},
    {kPrefix, "prefix", 0, true},   {kDigits, "digits", 0, true},    {kStart, "start", 0, true},
    {kJsonLines, "json-lines", 0, false}, {kRecursive, "recursive", 'r', false}, {kFilesFrom, "files-from", 0, true},
    {kNull, "null", '0', false},    {kMain, "main", 0, false},
};

// The options that --list takes besides itself.
bool ListTakes(int id) { return id == kJson || id == kJsonLines || id == kRecursive || id == kFilesFrom || id == kNull || id == kMain; }

// Reads an unsigned decimal number within `min` to `max`. Signs, spaces and empty text are
// refused, leading zeros are accepted ("007" is 7), and on failure `*value` keeps what it had.
bool ReadNumber(const std::string& text, int min, int max, int* value) {
    // Nine digits make at most 999999999, which fits an int, so std::stoi below cannot throw. The
    // limit counts characters, so ten digits are refused even when they are mostly zeros.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const int v = std::stoi(text);
    if (v < min || v > max) return false;
    *value = v;
    return true;
}

// Checks one option's value into `o`; an empty text when it is sound, else what is wrong.
std::string Apply(const ParsedOption& option, ToolOptions* o) {
    const std::string& v = option.value;
    switch (option.id) {
    case kJson:
        // `list` is set before any option is applied, so --json may stand before --list on the
        // command line.
        if (!o->list) return "--json goes with --list";
        o->json = true;
        return {};
    case kJsonLines:
        if (!o->list) return "--json-lines goes with --list";
        o->jsonLines = true;
        return {};
    case kRecursive: o->recursive = true; return {};
    case kFilesFrom:
        // There is room for one list name only, so a second would silently replace the first.
        if (o->hasFilesFrom) return "--files-from is given once";
        if (v.empty()) return "--files-from takes a file, or - for standard input";
        o->hasFilesFrom = true;
        o->filesFrom = v;
        return {};
    case kNull: o->nullSeparated = true; return {};
    case kMain: o->mainOnly = true; return {};
    case kFormat:
        if (v == "ico16") o->kind = iconfile::SaveKind::SixteenColours;
        else if (v == "ico") o->kind = iconfile::SaveKind::Original;
        else if (v == "png") o->kind = iconfile::SaveKind::Png;
        else return "--format takes ico16, ico or png";
        return {};
    // The numbers are added to those already there, so -i 1 -i 2 asks for the same icons as -i
    // 1,2. Duplicates are kept here; for --extract, SettleNames then refuses the run if the file
    // has that icon, as both would take one name.
    case kIndex: {
        std::stringstream list(v);
        std::string item;
        bool any = false;
        while (std::getline(list, item, ',')) {
            int n = 0;
            // The upper bound never decides here, since ReadNumber stops at nine digits. An empty
            // item, as in "1,,2", fails too.
            if (!ReadNumber(item, 0, 0x7FFFFFFF, &n)) return "--index takes numbers separated by commas";
            o->indexes.push_back(static_cast<uint32_t>(n));
            any = true;
        }
        // std::getline yields no empty item after a final comma, so "1," passes the loop and is
        // caught here. `any` is tested first because back() may not be called on an empty value.
        if (!any || v.back() == ',') return "--index takes numbers separated by commas";
        return {};
    }
    // Zero is refused, which lets ReadToolArguments take a size above 0 to mean that --size was
    // given.
    case kSize: return ReadNumber(v, 1, 1024, &o->size) ? "" : "--size takes 1 to 1024";
    case kOutput:
        if (v.empty()) return "--output takes a folder";
        o->output = v;
        return {};
    case kPrefix:
        // The prefix is joined to the folder to form a path, so a '/' in it would move the files
        // elsewhere.
        if (v.find('/') != std::string::npos) return "--prefix takes a name without '/'";
        o->prefix = v;
        return {};
    // An explicit 0 is kept as given; SettleNames chooses the width itself only when `digits` is
    // negative.
    case kDigits: return ReadNumber(v, 0, 9, &o->digits) ? "" : "--digits takes 0 to 9";
    case kStart: return ReadNumber(v, 0, 999999999, &o->start) ? "" : "--start takes a number";
    }
    // Reached only by ids without a case (help, version, list and extract), which the caller
    // handles before calling Apply.
    return {};
}

}  // namespace

const char kToolHelp[] =
    "Without a display (no window is opened):\n"
    "  morvane --list [--json|--json-lines] [--main] [-r] [--files-from=LIST [-0]] [FILE]...\n"
    "      one line per icon: the file, the icon's index, its group's name or id, and each\n"
    "      image's size, bit depth and kind (bitmap or png), tab-separated or as JSON (with\n"
    "      the SHA-256 of each icon as --format ico writes it and of each image as stored)\n"
    "  morvane --extract [OPTION]... [FILE]...\n"
    "      writes the icons of each FILE; names are PREFIX, a serial number and the extension,\n"
    "      and start with the file's name and '-' when several FILEs are given\n"
    "  -l, --list                list the icons\n"
    "  -x, --extract             write the icons\n"
    "      --json                for --list: one JSON array, one icon a line\n"
    "      --json-lines          for --list: one JSON object per icon per line, no array,\n"
    "                            written as each file is read\n"
    "      --main                only the icon Windows shows for the file (index 0)\n"
    "  -r, --recursive           FILEs that are folders: every regular file under them, in path\n"
    "                            order; links below them are not followed; files without icons\n"
    "                            give nothing, files that cannot be read are named\n"
    "      --files-from=LIST     also the files named in LIST (- for standard input), one a line\n"
    "  -0, --null                for --files-from: the names end with NUL, not a line break\n"
    "  -f, --format=ico16|ico|png  the 16-colour icon file (default), the icon's whole group as\n"
    "                            stored, or a PNG of one of its images\n"
    "  -i, --index=N[,N...]      only these icons (counted from 0)\n"
    "  -s, --size=PX             for png: the image whose side is nearest PX (default: the largest);\n"
    "                            for ico: that image alone, as an icon file of one image\n"
    "  -o, --output=DIR          the folder to write into (default: the current one)\n"
    "      --prefix=NAME         the names' first part (default: icon)\n"
    "      --digits=W, --start=S the serial number: W digits from S (default 0); without W,\n"
    "                            as many as the largest number needs, at least 3\n"
    "  Two icons are never written to one name: a run that would is refused before writing.\n"
    "  Options may come before or after the FILEs; a value follows its option as --output=DIR,\n"
    "  --output DIR, -o DIR or -oDIR.\n"
    "  Exit status: 0 when all was done, 1 when a file or icon failed, 2 for a usage error.\n";

// The caller must look at `action` first: `problem` explains a Usage result, and `options` are
// complete only with Run.
ToolArguments ReadToolArguments(const std::vector<std::string>& arguments) {
    const ParsedArguments parsed = ParseArguments(arguments, kRules);
    ToolArguments result;
    bool list = false, extract = false;
    for (const ParsedOption& option : parsed.options) {
        // Help and version win over everything else, even a parse error or a clash of options; of
        // the two, the one given first is taken.
        if (option.id == kHelp || option.id == kVersion) {
            result.action = option.id == kHelp ? ToolArguments::Action::Help : ToolArguments::Action::Version;
            return result;
        }
        list = list || option.id == kList;
        extract = extract || option.id == kExtract;
    }
    // Without either option the action stays as ToolArguments initialises it, and a parse error is
    // not reported here.
    if (!list && !extract) return result;
    // Set ahead of the checks, so that each early return below needs only its problem text.
    result.action = ToolArguments::Action::Usage;
    if (!parsed.error.empty()) {
        result.problem = parsed.error;
        return result;
    }
    if (list && extract) {
        result.problem = "--list and --extract go one at a time";
        return result;
    }
    ToolOptions& o = result.options;
    o.list = list;
    for (const ParsedOption& option : parsed.options) {
        if (option.id == kList || option.id == kExtract) continue;
        // Tested before Apply, so --list --size=abc is told that the option does not belong there,
        // not that its value is wrong.
        if (list && !ListTakes(option.id)) {
            result.problem = "--list takes no option but --json, --json-lines, --main, --recursive, --files-from and --null";
            return result;
        }
        result.problem = Apply(option, &o);
        if (!result.problem.empty()) return result;
    }
    o.files = parsed.operands;
    if (o.json && o.jsonLines) {
        result.problem = "--json and --json-lines go one at a time";
        return result;
    }
    if (o.mainOnly && !o.indexes.empty()) {
        result.problem = "--main and --index go one at a time";
        return result;
    }
    // Waits for the loop to end because --format may follow --size: -s 32 -f png is accepted. With
    // the default format, ico16, -s 32 alone is refused.
    if (o.size > 0 && o.kind == iconfile::SaveKind::SixteenColours) {
        result.problem = "--size goes with --format ico or png";
        return result;
    }
    if (o.nullSeparated && !o.hasFilesFrom) {
        result.problem = "--null goes with --files-from";
        return result;
    }
    // A list named by --files-from counts as input even if it turns out to be empty, since it is
    // not opened here.
    if (o.files.empty() && !o.hasFilesFrom) {
        result.problem = "no FILE given";
        return result;
    }
    result.action = ToolArguments::Action::Run;
    return result;
}

}  // namespace cli
