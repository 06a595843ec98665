// libpng opened by its soname with the dynamic linker's own search, as a library linked in
// would be found.
#include "platform/imaging/png/png_library.h"

#include <dlfcn.h>

namespace imaging::png {

namespace {

#define MORVANE_TEXT(x) #x
#define MORVANE_NUMBER(x) MORVANE_TEXT(x)
// libpng's shared library on Unix is named for its version, as its header gives it:
// libpng16.so.16 for 1.6.
constexpr char kSoname[] = "libpng" MORVANE_NUMBER(PNG_LIBPNG_VER_DLLNUM) ".so." MORVANE_NUMBER(PNG_LIBPNG_VER_SONUM);
#undef MORVANE_NUMBER
#undef MORVANE_TEXT

template <typename Call>
bool Find(void* library, const char* name, Call* call) {
    *call = reinterpret_cast<Call>(dlsym(library, name));
    return *call != nullptr;
}

const Libpng* Open() {
    static Libpng calls;
    void* library = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    const bool found =
        Find(library, "png_create_read_struct", &calls.create_read_struct) &&
        Find(library, "png_create_info_struct", &calls.create_info_struct) &&
        Find(library, "png_destroy_read_struct", &calls.destroy_read_struct) &&
        Find(library, "png_set_longjmp_fn", &calls.set_longjmp_fn) && Find(library, "png_longjmp", &calls.longjmp) &&
        Find(library, "png_error", &calls.error) && Find(library, "png_set_user_limits", &calls.set_user_limits) &&
        Find(library, "png_set_chunk_malloc_max", &calls.set_chunk_malloc_max) &&
        Find(library, "png_set_chunk_cache_max", &calls.set_chunk_cache_max) &&
        Find(library, "png_set_keep_unknown_chunks", &calls.set_keep_unknown_chunks) &&
        Find(library, "png_set_crc_action", &calls.set_crc_action) &&
        Find(library, "png_set_progressive_read_fn", &calls.set_progressive_read_fn) &&
        Find(library, "png_get_progressive_ptr", &calls.get_progressive_ptr) &&
        Find(library, "png_process_data", &calls.process_data) &&
        Find(library, "png_get_image_width", &calls.get_image_width) &&
        Find(library, "png_get_image_height", &calls.get_image_height) &&
        Find(library, "png_get_color_type", &calls.get_color_type) &&
        Find(library, "png_get_bit_depth", &calls.get_bit_depth) && Find(library, "png_get_channels", &calls.get_channels) &&
        Find(library, "png_get_interlace_type", &calls.get_interlace_type) &&
        Find(library, "png_get_valid", &calls.get_valid) && Find(library, "png_get_tRNS", &calls.get_tRNS) &&
        Find(library, "png_get_PLTE", &calls.get_PLTE);
    return found ? &calls : nullptr;
}

}  // namespace

const Libpng* OpenLibpng() {
    // Opened once, by the first caller; the others wait for it.
    static const Libpng* const calls = Open();
    return calls;
}

}  // namespace imaging::png
