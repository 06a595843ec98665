// The thumbnailer's confinement: before it reads a byte of a file it was handed, the process
// gives up every right that making the thumbnail does not need, in three layers of the kernel's,
// each of which holds on its own:
// - no_new_privs: nothing it executes gains privileges (set-user-ID programs, file capabilities),
//   and the other two layers may be installed without privileges of its own;
// - Landlock: of the file system, only the input may be read and only the output's folder
//   written (a file created, written, truncated, renamed or removed there); nothing executed, no
//   TCP port bound or connected, no abstract socket outside reached, no signal sent outside;
// - seccomp: only the system calls that reading the input and writing the PNG make, and those
//   that the C library needs to manage memory and to end the process; any other call ends the
//   process with SIGSYS (no socket, no exec, no fork).
// Each layer is best effort where the kernel lacks it (Landlock below the version asked for gets
// the rights it knows; no Landlock or no seccomp at all leaves that layer out): the thumbnail is
// made all the same, as it was before the layers came.
#pragma once
#include <string>

namespace thumbnail::confine {

enum Layer : unsigned {
    kNoNewPrivs = 1u << 0,
    kLandlock = 1u << 1,
    kSeccomp = 1u << 2,
    kAllLayers = kNoNewPrivs | kLandlock | kSeccomp,
};

struct Options {
    // The layers to install (the thumbnailer installs all; the tests one at a time, too).
    unsigned layers = kAllLayers;
    // A system call outside the filter's list is let through and logged by the kernel (the audit
    // log, or `dmesg`: "audit: type=1326 ... syscall=N") instead of ending the process: for
    // finding the call that a new C library or kernel makes.
    bool logDenied = false;
};

// What was installed, and why a layer was left out.
struct Report {
    bool noNewPrivs = false;
    // The Landlock version of the kernel (0: none) and whether the ruleset was installed.
    int landlockAbi = 0;
    bool landlock = false;
    bool seccomp = false;
    // One line for each layer that was asked for and not installed, with the system's error.
    std::string missing;
};

// Confines the calling process for the thumbnail of the file at `input` written at `output`
// (read only `input`; write only in the folder of `output`). Call it once every library that the
// process uses is loaded and before anything else is opened; it must be single-threaded. A layer
// the kernel refuses is left out (see Report); the others hold all the same.
Report Confine(const std::string& input, const std::string& output, const Options& options = {});

// Confines the calling process for serving thumbnails of the files whose descriptors it is handed
// on a socket it already holds (the KDE plugin's server, serve.h): no file may be opened at all,
// and of the system calls only those that receiving a request, reading the descriptor it brings
// and sending the picture back make. The same layers and conditions as Confine.
Report ConfineServer(const Options& options = {});

// The options that the environment asks for: MORVANE_THUMBNAILER_CONFINE set to "log" lets a
// call outside the filter through and has the kernel log it (Options::logDenied), "off" installs
// nothing (for comparing a run without the layers; no_new_privs stays), "report" (or "log") has
// Describe's line printed on stderr.
Options OptionsFromEnvironment(bool* report);

// One line saying what `report` holds, for the diagnostic.
std::string Describe(const Report& report);

}  // namespace thumbnail::confine
