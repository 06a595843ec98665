// libpng, opened the first time a PNG stream needs it. Most icons' PNG images are read without
// it (png_chunks.cpp reads plain header chunks by itself), and a program that does not link it
// starts faster: each shared library that a process loads costs about a tenth of a millisecond
// here, which is a tenth of a thumbnailer's run.
#pragma once
#include <png.h>

namespace imaging::png {

// The libpng calls that the chunk reader makes.
struct Libpng {
    decltype(&png_create_read_struct) create_read_struct;
    decltype(&png_create_info_struct) create_info_struct;
    decltype(&png_destroy_read_struct) destroy_read_struct;
    decltype(&png_set_longjmp_fn) set_longjmp_fn;
    decltype(&png_longjmp) longjmp;
    decltype(&png_error) error;
    decltype(&png_set_user_limits) set_user_limits;
    decltype(&png_set_chunk_malloc_max) set_chunk_malloc_max;
    decltype(&png_set_chunk_cache_max) set_chunk_cache_max;
    decltype(&png_set_keep_unknown_chunks) set_keep_unknown_chunks;
    decltype(&png_set_crc_action) set_crc_action;
    decltype(&png_set_progressive_read_fn) set_progressive_read_fn;
    decltype(&png_get_progressive_ptr) get_progressive_ptr;
    decltype(&png_process_data) process_data;
    decltype(&png_get_image_width) get_image_width;
    decltype(&png_get_image_height) get_image_height;
    decltype(&png_get_color_type) get_color_type;
    decltype(&png_get_bit_depth) get_bit_depth;
    decltype(&png_get_channels) get_channels;
    decltype(&png_get_interlace_type) get_interlace_type;
    decltype(&png_get_valid) get_valid;
    decltype(&png_get_tRNS) get_tRNS;
    decltype(&png_get_PLTE) get_PLTE;
};

// libpng's calls, from the shared library of the version whose header this was built with
// (opened once, by its soname, and kept); nullptr when it cannot be opened or lacks a call.
const Libpng* OpenLibpng();

}  // namespace imaging::png
