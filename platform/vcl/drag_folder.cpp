#include "platform/vcl/drag_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/rtl/rtl.h"

namespace vcl {

namespace {

constexpr const char* kPrefix = "morvane-drag-";

// Whether `path` is a folder (not a link to one) of this user's own that nobody else may enter.
bool PrivateFolder(const char* path) {
    struct stat st;
    return path != nullptr && path[0] == '/' && ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

// Unlinks every entry of the open folder `fd` but folders (this program makes none).
void RemoveEntries(int fd) {
    const int listing = ::dup(fd);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    // The copy shares the folder's reading position with `fd`, which an earlier listing left
    // at the end.
    ::rewinddir(dir);
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : names) ::unlinkat(fd, name.c_str(), 0);
}

}  // namespace

TDragFolder::~TDragFolder() {
    if (fd_ < 0) return;
    RemoveEntries(fd_);
    ::rmdir(path_.c_str());
    ::close(fd_);
}

std::string TDragFolder::Parent() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (PrivateFolder(runtime)) return runtime;
    const char* tmp = std::getenv("TMPDIR");
    struct stat st;
    if (tmp != nullptr && tmp[0] == '/' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) return tmp;
    return "/tmp";
}

void TDragFolder::RemoveStaleFolders(const std::string& parent) {
    DIR* dir = ::opendir(parent.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kPrefix, std::strlen(kPrefix)) == 0) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = parent + "/" + name;
        if (!PrivateFolder(path.c_str())) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A running program holds its folder's lock; a folder that can be locked has none.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            RemoveEntries(fd);
            ::rmdir(path.c_str());
        }
        ::close(fd);
    }
}

std::string TDragFolder::PathFor(const std::string& Name) {
    if (fd_ < 0) {
        const std::string parent = Parent();
        RemoveStaleFolders(parent);
        std::string path = parent + "/" + kPrefix + "XXXXXX";
        if (::mkdtemp(path.data()) == nullptr) throw rtl::EInOutError(errno);
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (fd >= 0) ::close(fd);
            ::rmdir(path.c_str());
            throw rtl::EInOutError(error);
        }
        fd_ = fd;
        path_ = path;
    }
    return path_ + "/" + Name;
}

void TDragFolder::RemoveFiles() {
    if (fd_ >= 0) RemoveEntries(fd_);
}

std::string DraggedFileName(const std::string& Path, int32_t Index, const std::string& Extension) {
    std::string stem = Path.substr(Path.rfind('/') + 1);
    // The extension goes; a name that is only an extension (".ico") keeps it.
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    if (stem.empty()) stem = "icon";
    const std::string tail = "-" + std::to_string(Index) + Extension;
    constexpr size_t kNameMax = 255;
    if (stem.size() + tail.size() > kNameMax) {
        size_t keep = kNameMax - tail.size();
        // Never end inside a UTF-8 character: back up over continuation bytes to its first byte.
        while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
        stem.resize(keep);
    }
    return stem + tail;
}

}  // namespace vcl
