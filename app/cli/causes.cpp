#include "app/cli/causes.h"

#include <cerrno>
#include <cstring>

#include "iconfile/stored_icon_file.h"

namespace cli {

std::string SystemCause(int error) {
    if (error == 0) return "failed";
    // The system's words for a full disk ("No space left on device") do not say "disk".
    if (error == ENOSPC) return "the disk is full";
    return std::strerror(error);
}

std::string EnglishCause(const rtl::Exception& e) {
    if (const auto* io = dynamic_cast<const rtl::EInOutError*>(&e)) {
        // The platform's own codes, then the system's error numbers.
        switch (io->ErrorCode()) {
        case 2: return "the file was not found";
        case 3: return "the path is not valid";
        case 4: return SystemCause(EMFILE);
        case 5: return SystemCause(EACCES);
        case 100: return "the file ended early";
        case 101: return "the disk is full";
        default: return SystemCause(io->ErrorCode());
        }
    }
    if (dynamic_cast<const rtl::EFCreateError*>(&e) != nullptr) return "the file could not be created";
    // The save's own limit already says, in English, what was too large.
    if (dynamic_cast<const iconfile::EIconTooLarge*>(&e) != nullptr) return e.Message();
    if (e.Message() == rtl::kInvalidIconMessage) return "not a valid icon image";
    if (e.Message() == rtl::kInvalidBitmapMessage) return "not a valid bitmap image";
    return "failed";
}

}  // namespace cli
