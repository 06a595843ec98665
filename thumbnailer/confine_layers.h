// The layers of the thumbnailer's confinement (confine.h), one function each. Each returns 0 when
// its layer is installed, else the system's error (errno) that kept it out.
#pragma once
#include <string>

namespace thumbnail::confine {

// The kernel's Landlock version: 0 where it has none (or has it turned off).
int LandlockAbi();

// Restricts the process to reading `input` and writing in `folder`, with the rights that Landlock
// version `abi` knows. An empty `input` or `folder` gets no rule: both empty, no file may be
// opened at all.
int RestrictFileSystem(int abi, const std::string& input, const std::string& folder);

// The work that the system calls are allowed for: a thumbnail read from a file and written to
// another, or thumbnails served over a socket from the descriptors it brings.
enum class Work { kFile, kServe };

// Installs the filter of the system calls that `work` makes; `logDenied` lets any other through,
// logged, instead of ending the process.
int FilterSystemCalls(Work work, bool logDenied);

}  // namespace thumbnail::confine
