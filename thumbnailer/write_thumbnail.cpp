// Writing the thumbnail's PNG file: a new file through the one safe save, or into the empty file
// that the host made for it; nothing else at the output's name is ever written or replaced.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/rtl/safe_save.h"
#include "thumbnailer/thumbnail.h"

namespace thumbnail {
namespace {

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote == 0) errno = ENOSPC;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Failed(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// What stands at the output's name, when it is not a file that the thumbnail may go into: the
// words of the refusal; empty for the host's empty file (a regular file of this user's, with no
// other name, holding nothing).
std::string NotOurs(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_nlink != 1) return "a file with other names (hard links)";
    if (st.st_uid != geteuid()) return "another user's file";
    if (st.st_size != 0) return "a file that is not empty";
    return {};
}

std::string Refused(const std::string& what) { return "refused: the name holds " + what + ", which is left as it is"; }

// Writes into the empty regular file at `path` that the host made for the thumbnail (tumbler
// makes one and reads the thumbnail through its own open descriptor of it, which a file renamed
// over it would never reach). `named` is what lstat found there. The file is opened without
// following a link and without waiting (a pipe or a device put there since is never waited on),
// and what was opened is checked once more through the descriptor, so that an entry swapped in
// after the first look is refused, not written. A thumbnail written in part is taken back: the
// host finds the empty file it made.
std::string WriteIntoHostsFile(const std::string& path, const struct stat& named, const std::vector<uint8_t>& png) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Failed("cannot open the host's file", errno);
    struct stat opened {};
    if (fstat(fd, &opened) != 0) {
        const int error = errno;
        close(fd);
        return Failed("cannot open the host's file", error);
    }
    std::string notOurs = NotOurs(opened);
    if (notOurs.empty() && (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino))
        notOurs = "another file than was there a moment before";
    if (!notOurs.empty()) {
        close(fd);
        return Refused(notOurs);
    }
    if (WriteAll(fd, png)) return close(fd) == 0 ? std::string() : Failed("cannot write the PNG file", errno);
    const int error = errno;
    if (ftruncate(fd, 0) != 0) {
        // Nothing more can be done: the host checks the PNG as it reads it.
    }
    close(fd);
    return Failed("cannot write the PNG file", error);
}

}  // namespace

std::string WritePngStream(const std::string& path, const std::vector<uint8_t>& png) {
    if (path.empty() || path.back() == '/') return "no file name";
    struct stat named {};
    if (lstat(path.c_str(), &named) == 0) {
        const std::string notOurs = NotOurs(named);
        return notOurs.empty() ? WriteIntoHostsFile(path, named, png) : Refused(notOurs);
    }
    if (errno != ENOENT) return Failed("cannot look at the name", errno);

    // A name that holds nothing gets a new file, put there whole, and only while the name still
    // holds nothing: whatever came there meanwhile stays.
    rtl::SafeSave file(path);
    if (!file.IsOpen()) return Failed(("cannot create a file in " + Folder(path)).c_str(), file.Error());
    if (!file.Write(png)) return Failed("cannot write the PNG file", file.Error());
    if (file.CommitAsNew() == rtl::PlaceResult::Placed) return {};
    if (file.Error() == EEXIST) return Refused("an entry that came there while the PNG was written");
    return Failed("cannot put the PNG file in place", file.Error());
}

}  // namespace thumbnail
