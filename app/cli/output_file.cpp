#include "app/cli/output_file.h"

#include <unistd.h>

#include <cerrno>

#include "app/cli/causes.h"
#include "iconfile/correct_icon_file.h"
#include "platform/rtl/rtl.h"

namespace cli {

namespace {

// The steps of vcl::WriteFileSafely on the run-time library's file functions (the component
// library is not linked here), with the system's cause of each failure kept.
void WriteSafely(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::string tempName;
    const int fd = rtl::CreateFileBeside(name, tempName);
    if (fd < 0) throw Failure(SystemCause(errno));
    // Until the file is in place it goes again on any failure (an unnamed one with its
    // descriptor), and an earlier file of that name stays as it was.
    struct TempFile {
        int fd;
        const std::string& name;
        bool placed = false;
        ~TempFile() {
            if (fd >= 0) ::close(fd);
            if (!placed && !name.empty()) ::unlink(name.c_str());
        }
    } temp{fd, tempName};
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Failure(SystemCause(n < 0 ? errno : ENOSPC));
        done += static_cast<size_t>(n);
    }
    if (rtl::PutFileInPlace(fd, tempName, name) != rtl::PlaceResult::Placed) throw Failure(SystemCause(errno));
    temp.placed = true;
    temp.fd = -1;
    if (::close(fd) != 0 && errno != EINTR) throw Failure(SystemCause(errno));
}

}  // namespace

void WriteOutputFile(const std::vector<uint8_t>& bytes, const std::string& name, bool sixteenColours) {
    WriteSafely(bytes, name);
    if (!sixteenColours) return;
    try {
        CorrectIconFile(name);
    } catch (const rtl::Exception& e) {
        throw Failure(EnglishCause(e));
    }
}

}  // namespace cli
