#include "platform/vcl/icon_file_writer.h"

#include <vector>

#include "platform/gdi/sixteen_colour_file.h"
#include "platform/rtl/rtl.h"
#include "platform/rtl/safe_save.h"

namespace vcl {
namespace {

using namespace win;

constexpr char kWriteErrorMessage[] = "ストリーム書き込みエラー";

// Builds the whole file in memory, so that it reaches the disk in one write; no icon, or one
// without a colour bitmap, raises the platform's messages.
std::vector<uint8_t> EncodeIcon(HICON icon) {
    std::vector<uint8_t> bytes;
    switch (SixteenColourIconFile(icon, &bytes)) {
    case IconFileResult::Made: break;
    case IconFileResult::NoIcon: throw rtl::EInvalidGraphic(rtl::kInvalidIconMessage);
    case IconFileResult::NoBitmap: throw rtl::EInvalidGraphic(rtl::kInvalidBitmapMessage);
    }
    return bytes;
}

// Writes the whole file into the save: EFCreateError when the save could not make its file,
// "ストリーム書き込みエラー" when the writing fails.
void WriteInto(rtl::SafeSave& file, const std::vector<uint8_t>& bytes) {
    if (!file.IsOpen()) throw rtl::EFCreateError(file.Name());
    if (!file.Write(bytes)) throw rtl::Exception(kWriteErrorMessage);
}

void Commit(rtl::SafeSave& file) {
    switch (file.Commit()) {
    case rtl::PlaceResult::Placed: return;
    case rtl::PlaceResult::SyncFailed: throw rtl::Exception(kWriteErrorMessage);
    case rtl::PlaceResult::RenameFailed: throw rtl::EFCreateError(file.Name());
    }
}

}  // namespace

void WriteIconFile(HICON icon, rtl::SafeSave& file) { WriteInto(file, EncodeIcon(icon)); }

void WriteIconFile(HICON icon, const std::string& fileName, rtl::ReplacementBatch* batch) {
    WriteFileSafely(EncodeIcon(icon), fileName, batch);
}

void WriteFileSafely(const std::vector<uint8_t>& bytes, const std::string& fileName, rtl::ReplacementBatch* batch) {
    rtl::SafeSave file(fileName, batch);
    WriteInto(file, bytes);
    Commit(file);
}

}  // namespace vcl
