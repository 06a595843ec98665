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

// How a failed write or sync is told. The icon save tells it as the platform's stream does,
// "ストリーム書き込みエラー", whatever the cause; the saves of our own kinds of file (the original icon,
// the PNG) say that the disk is full where it is (101), and fall back on the stream's words for
// any other cause.
enum class Telling { AsTheStream, DiskFull };

[[noreturn]] void WriteFailed(const rtl::SafeSave& file, Telling telling) {
    if (telling == Telling::DiskFull && rtl::CloseErrorCode(file.Error()) == 101) throw rtl::EInOutError(101);
    throw rtl::Exception(kWriteErrorMessage);
}

// Writes the whole file into the save: EFCreateError when the save could not make its file, a
// failed write as `telling` says.
void WriteInto(rtl::SafeSave& file, const std::vector<uint8_t>& bytes, Telling telling) {
    if (!file.IsOpen()) throw rtl::EFCreateError(file.Name());
    if (!file.Write(bytes)) WriteFailed(file, telling);
}

void Commit(rtl::SafeSave& file, Telling telling) {
    switch (file.Commit()) {
    case rtl::PlaceResult::Placed: return;
    case rtl::PlaceResult::SyncFailed: WriteFailed(file, telling);
    case rtl::PlaceResult::RenameFailed: throw rtl::EFCreateError(file.Name());
    }
}

void SaveWhole(const std::vector<uint8_t>& bytes, const std::string& fileName, rtl::ReplacementBatch* batch,
               Telling telling) {
    rtl::SafeSave file(fileName, batch);
    WriteInto(file, bytes, telling);
    Commit(file, telling);
}

}  // namespace

void WriteIconFile(HICON icon, rtl::SafeSave& file) { WriteInto(file, EncodeIcon(icon), Telling::AsTheStream); }

void WriteIconFile(HICON icon, const std::string& fileName, rtl::ReplacementBatch* batch) {
    SaveWhole(EncodeIcon(icon), fileName, batch, Telling::AsTheStream);
}

void WriteFileSafely(const std::vector<uint8_t>& bytes, const std::string& fileName, rtl::ReplacementBatch* batch) {
    SaveWhole(bytes, fileName, batch, Telling::DiskFull);
}

}  // namespace vcl
