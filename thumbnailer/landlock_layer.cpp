// The Landlock layer: a ruleset that handles every access right the kernel's version knows, with
// two rules, so that all but these is refused: the input may be read; in the output's folder a
// regular file may be created, written, truncated, renamed and removed. The C headers of the
// build machine may be older than the kernel the program runs on, so the rights and fields added
// since Landlock's first version are written out here, and the ruleset is cut down to the
// version the kernel reports (Landlock's own advice for programs that meet many kernels).
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "thumbnailer/confine_layers.h"

namespace thumbnail::confine {
namespace {

// The file system's rights by the version that brought them.
constexpr uint64_t kFsAbi1 = (1ull << 13) - 1;  // EXECUTE .. MAKE_SYM
constexpr uint64_t kFsRefer = 1ull << 13;        // version 2
constexpr uint64_t kFsTruncate = 1ull << 14;     // version 3
constexpr uint64_t kFsIoctlDev = 1ull << 15;     // version 5
// The network's (version 4): binding and connecting TCP ports.
constexpr uint64_t kNetBindTcp = 1ull << 0;
constexpr uint64_t kNetConnectTcp = 1ull << 1;
// The scopes (version 6): abstract UNIX sockets and signals of processes outside the domain.
constexpr uint64_t kScopeAbstractUnixSocket = 1ull << 0;
constexpr uint64_t kScopeSignal = 1ull << 1;

constexpr uint64_t kReadFile = LANDLOCK_ACCESS_FS_READ_FILE;
// Creating the PNG file (unnamed with O_TMPFILE and linked, or under a temporary name and
// renamed), writing it and taking back a failed one; writing into the host's empty file. A file
// made with O_TMPFILE is opened for reading and writing, which asks for the read right too: of
// the output's folder, then, which holds what this program writes.
constexpr uint64_t kWriteInFolder = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
                                    LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_REMOVE_FILE | kFsTruncate;

// The ruleset's attributes as of version 6; an older kernel takes the fields it knows as long as
// the others hold 0.
struct RulesetAttributes {
    uint64_t handledAccessFs;
    uint64_t handledAccessNet;
    uint64_t scoped;
};

struct PathBeneath {
    uint64_t allowedAccess;
    int32_t parentFd;
} __attribute__((packed));

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int AddRule(int ruleset, int fd, uint64_t access) {
    const PathBeneath rule{access, fd};
    return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0 ? 0 : errno;
}

}  // namespace

int LandlockAbi() {
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

int RestrictFileSystem(int abi, const std::string& input, const std::string& folder) {
    if (abi < 1) return EOPNOTSUPP;
    RulesetAttributes attributes{kFsAbi1 | kFsRefer | kFsTruncate | kFsIoctlDev, kNetBindTcp | kNetConnectTcp,
                                 kScopeAbstractUnixSocket | kScopeSignal};
    uint64_t known = attributes.handledAccessFs;
    if (abi < 2) known &= ~kFsRefer;
    if (abi < 3) known &= ~kFsTruncate;
    if (abi < 4) attributes.handledAccessNet = 0;
    if (abi < 5) known &= ~kFsIoctlDev;
    if (abi < 6) attributes.scoped = 0;
    attributes.handledAccessFs = known;

    // The paths are looked up (following links, as the reader and the writer do) into descriptors
    // that only name what they find; nothing is opened for reading or writing. An input that is
    // not a regular file (which the reader would not read either: a folder would open all below
    // it) or a folder that is not there gets no rule: nothing there is allowed.
    const Descriptor file(input.empty() ? -1 : open(input.c_str(), O_PATH | O_CLOEXEC));
    struct stat st {};
    const bool readable = file.get() >= 0 && fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode);
    const Descriptor place(folder.empty() ? -1 : open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const Descriptor ruleset(
        static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
    if (ruleset.get() < 0) return errno;
    // A rule on a file takes only the rights that apply to files.
    if (readable)
        if (const int error = AddRule(ruleset.get(), file.get(), kReadFile)) return error;
    if (place.get() >= 0)
        if (const int error = AddRule(ruleset.get(), place.get(), kWriteInFolder & known)) return error;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build's leak check reads the process's maps and threads at the end.
    const Descriptor self(open("/proc/self", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (self.get() >= 0)
        if (const int error = AddRule(ruleset.get(), self.get(), kReadFile | LANDLOCK_ACCESS_FS_READ_DIR)) return error;
#endif
    if (syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) return errno;
    return 0;
}

}  // namespace thumbnail::confine
