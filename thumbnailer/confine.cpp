// The thumbnailer's confinement: the layers installed in order, no_new_privs first (the others
// need it, as the process has no privilege of its own), the file system next, the system calls
// last (the Landlock calls themselves are not on the filter's list).
#include "thumbnailer/confine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>

#include "platform/rtl/entries.h"
#include "thumbnailer/confine_layers.h"

namespace thumbnail::confine {
namespace {

// `error` arrives by value, so the caller's errno is read before the string building here could
// change it. Lines pile up in the order the layers are tried.
void Missing(Report* report, const char* layer, int error) {
    report->missing += std::string(layer) + ": " + std::strerror(error) + "\n";
}

// A layer that fails is recorded in `report` and the next one is still tried, so one refusal does
// not cancel the rest. A layer not asked for leaves its fields at their defaults and adds nothing
// to `missing`.
Report Install(const std::string& input, const std::string& folder, Work work, const Options& options) {
    Report report;
    if (options.layers & kNoNewPrivs) {
        report.noNewPrivs = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
        if (!report.noNewPrivs) Missing(&report, "no_new_privs", errno);
    }
    if (options.layers & kLandlock) {
        report.landlockAbi = LandlockAbi();
        const int error = RestrictFileSystem(report.landlockAbi, input, folder);
        report.landlock = error == 0;
        // With no Landlock at all (version 0) the reason given is EOPNOTSUPP, whatever error the
        // call returned.
        if (error != 0) Missing(&report, "Landlock", report.landlockAbi == 0 ? EOPNOTSUPP : error);
    }
    if (options.layers & kSeccomp) {
        const int error = FilterSystemCalls(work, options.logDenied);
        report.seccomp = error == 0;
        if (error != 0) Missing(&report, "seccomp", error);
    }
    return report;
}

}  // namespace

Report Confine(const std::string& input, const std::string& output, const Options& options) {
    return Install(input, rtl::entries::FolderOf(output), Work::kFile, options);
}

Report ConfineServer(const Options& options) { return Install({}, {}, Work::kServe, options); }

// Values are matched exactly: unset or unknown text, "OFF" included, leaves all layers on with
// nothing reported. "log" sets both `report` and `logDenied`.
Options OptionsFromEnvironment(bool* report) {
    Options options;
    const char* asked = std::getenv("MORVANE_THUMBNAILER_CONFINE");
    const std::string value = asked ? asked : "";
    *report = value == "report" || value == "log";
    options.logDenied = value == "log";
    if (value == "off") options.layers = kNoNewPrivs;
    return options;
}

// The entries in `missing` each end in a newline already, so none is added after them.
std::string Describe(const Report& report) {
    std::string line = "morvane-thumbnailer: confined:";
    line += report.noNewPrivs ? " no_new_privs" : "";
    if (report.landlock) line += " landlock(abi " + std::to_string(report.landlockAbi) + ")";
    line += report.seccomp ? " seccomp" : "";
    line += "\n";
    if (!report.missing.empty()) line += "morvane-thumbnailer: left out:\n" + report.missing;
    return line;
}

}  // namespace thumbnail::confine
