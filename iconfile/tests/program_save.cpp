/*
 * Carries one icon from extraction to a corrected file and turns an rtl::Exception on the way into
 * an outcome with its message.
 */
#include "iconfile/tests/program_save.h"

#include "iconfile/correct_icon_file.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/rtl.h"
#include "platform/shell/shell.h"
#include "platform/vcl/graphics.h"
#include "platform/win/window.h"

namespace morvane_test {

uint32_t ProgramIconCount(const std::string& source) {
    return win::ExtractIconA(win::GetModuleInstance(), source.c_str(), 0xFFFFFFFFu);
}

ProgramSave SaveAsProgramDoes(const std::string& source, uint32_t index, const std::string& target,
                              rtl::ReplacementBatch* batch) {
    ProgramSave result;
    vcl::TIcon icon;
    icon.SetHandle(win::ExtractIconA(win::GetModuleInstance(), source.c_str(), index));
    // The result still holds its defaults here: NoIcon and an empty mended, with the target not
    // yet opened.
    if (icon.Empty()) return result;
    const win::IconImage* image = win::GetIconImage(icon.Handle());
    result.mended.assign(image->pixels.size(), 0);
    // Without an alpha channel the loop never runs and all entries stay 0. With one, colour
    // 0x00FF0000 gives 1 and 0x01FF0000 gives 0.
    for (size_t i = 0; image->alphaChannel && i < image->colour.size(); ++i) {
        result.mended[i] = (image->colour[i] >> 24) == 0 ? 1 : 0;
    }
    vcl::TPicture picture;
    picture.SetIcon(&icon);
    try {
        rtl::SafeSave file(target, batch);
        picture.SaveToFile(file);
        CorrectIconFile(file);
        // Reached only when both the save and the correction returned without throwing.
        result.outcome = ProgramSave::Outcome::Saved;
    } catch (const rtl::Exception& e) {
        result.message = e.Message();
        // Both conditions count: a monochrome icon that fails with another message, such as a
        // write error, is Failed.
        result.outcome = image->monochrome && result.message == rtl::kInvalidBitmapMessage
                             ? ProgramSave::Outcome::Monochrome
                             : ProgramSave::Outcome::Failed;
    }
    return result;
}

}  // namespace morvane_test
