// Writing the thumbnail's PNG file: through the one safe save, or into the empty file that the
// host made for it.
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

// Writes into the empty regular file at `path` that the caller made for the thumbnail, when that
// is what stands there: opened without following a link and checked to be that very file, still
// empty. Some hosts (tumbler) make that file and read the thumbnail through their own open
// descriptor of it, which a file renamed over it would never reach. *handled is false when
// `path` is something else, which is then replaced as any other name.
std::string WriteIntoHostsFile(const std::string& path, const std::vector<uint8_t>& png, bool* handled) {
    *handled = false;
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_size != 0) return {};
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino || opened.st_size != 0) {
        close(fd);
        return {};
    }
    *handled = true;
    const bool written = WriteAll(fd, png);
    const int error = errno;
    // A thumbnail written in part is taken back: the host finds the empty file it made.
    if (!written) {
        if (ftruncate(fd, 0) != 0) {
            // Nothing more can be done: the host checks the PNG as it reads it.
        }
        close(fd);
        return Failed("cannot write the PNG file", error);
    }
    return close(fd) == 0 ? std::string() : Failed("cannot write the PNG file", errno);
}

}  // namespace

std::string WritePngStream(const std::string& path, const std::vector<uint8_t>& png) {
    if (path.empty() || path.back() == '/') return "no file name";
    bool handled = false;
    const std::string intoHosts = WriteIntoHostsFile(path, png, &handled);
    if (handled) return intoHosts;

    rtl::SafeSave file(path);
    if (!file.IsOpen()) return Failed(("cannot create a file in " + Folder(path)).c_str(), file.Error());
    if (!file.Write(png)) return Failed("cannot write the PNG file", file.Error());
    switch (file.Commit()) {
    case rtl::PlaceResult::Placed: return {};
    case rtl::PlaceResult::SyncFailed: return Failed("cannot write the PNG file", file.Error());
    case rtl::PlaceResult::RenameFailed: break;
    }
    return Failed("cannot rename the PNG file into place", file.Error());
}

}  // namespace thumbnail
