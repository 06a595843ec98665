#include "platform/vcl/icon_file_writer.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "platform/gdi/sixteen_colour_file.h"
#include "platform/rtl/rtl.h"

namespace vcl {
namespace {

using namespace win;

constexpr char kWriteErrorMessage[] = "ストリーム書き込みエラー";

}  // namespace

void WriteIconFile(HICON icon, const std::string& fileName) {
    std::vector<uint8_t> bytes;
    switch (SixteenColourIconFile(icon, &bytes)) {
    case IconFileResult::Made: break;
    case IconFileResult::NoIcon: throw rtl::EInvalidGraphic(rtl::kInvalidIconMessage);
    case IconFileResult::NoBitmap: throw rtl::EInvalidGraphic(rtl::kInvalidBitmapMessage);
    }
    WriteFileSafely(bytes, fileName);
}

void WriteFileSafely(const std::vector<uint8_t>& bytes, const std::string& fileName) {
    std::string tempName;
    const int fd = rtl::CreateFileBeside(fileName, tempName);
    if (fd < 0) throw rtl::EFCreateError(fileName);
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

    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw rtl::Exception(kWriteErrorMessage);
        done += static_cast<size_t>(n);
    }
    switch (rtl::PutFileInPlace(fd, tempName, fileName)) {
    case rtl::PlaceResult::Placed: break;
    case rtl::PlaceResult::SyncFailed: throw rtl::Exception(kWriteErrorMessage);
    case rtl::PlaceResult::RenameFailed: throw rtl::EFCreateError(fileName);
    }
    temp.placed = true;
    temp.fd = -1;
    if (::close(fd) != 0 && errno != EINTR) throw rtl::Exception(kWriteErrorMessage);
}

}  // namespace vcl
