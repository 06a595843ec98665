// ISA-L for `morvane` and the window program, loaded the first time they code an image, not at
// every start. ISA-L's library binds some 200 symbols when it is loaded (it is linked bound-now,
// its own routines called through its table), which was a tenth of the start of every `morvane
// --list`, `--help` or `--extract --format ico`, none of which inflates, deflates or checksums
// anything. The programs are linked with these functions in place of the library's
// (morvane_isal_on_demand in cmake/QuickStart.cmake): each looks the library's own up once, on
// its first call, and calls it. A library that cannot be loaded ends the program
// as the dynamic linker would have, at its start, with the reason and status 127.
//
// Loading the library takes a descriptor for a moment, and every path comes to its first coding
// with one free: opening a file to read leaves one when it closes its path descriptor, a PNG save
// deflates its first icon before any file waits in a batch, and a 16-colour save, whose saved
// file and corrected copy are open together, leaves one once the copy waits. app_front_test runs
// the program short of descriptors.
#include <dlfcn.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <unistd.h>

#include <cstdio>

#ifndef MORVANE_ISAL_SONAME
#error "MORVANE_ISAL_SONAME names ISA-L's library as the dynamic linker loads it (set by the build)"
#endif

namespace {

[[noreturn]] void CannotLoad(const char* what) {
    const char* reason = dlerror();
    std::fflush(stdout);
    std::fprintf(stderr, "morvane: cannot load %s: %s\n", what, reason ? reason : "unknown error");
    _exit(127);
}

void* Library() {
    static void* const handle = [] {
        void* h = dlopen(MORVANE_ISAL_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!h) CannotLoad(MORVANE_ISAL_SONAME);
        return h;
    }();
    return handle;
}

template <typename Function>
Function* Find(const char* name) {
    void* symbol = dlsym(Library(), name);
    if (!symbol) CannotLoad(name);
    return reinterpret_cast<Function*>(symbol);
}

}  // namespace

// Every ISA-L routine that the imaging layer may call; one the list lacks is taken from the
// library at start again (the build links it as needed), which costs time, not correctness.
#define MORVANE_ISAL_FORWARD(result, name, parameters, arguments)                \
    extern "C" result name parameters {                                          \
        static auto* const real = Find<result parameters>(#name);                \
        return real arguments;                                                   \
    }

MORVANE_ISAL_FORWARD(void, isal_inflate_init, (struct inflate_state * state), (state))
MORVANE_ISAL_FORWARD(void, isal_inflate_reset, (struct inflate_state * state), (state))
MORVANE_ISAL_FORWARD(int, isal_inflate, (struct inflate_state * state), (state))
MORVANE_ISAL_FORWARD(int, isal_inflate_stateless, (struct inflate_state * state), (state))
MORVANE_ISAL_FORWARD(int, isal_inflate_set_dict, (struct inflate_state * state, uint8_t* dict, uint32_t dict_len),
                     (state, dict, dict_len))
MORVANE_ISAL_FORWARD(void, isal_deflate_init, (struct isal_zstream * stream), (stream))
MORVANE_ISAL_FORWARD(void, isal_deflate_reset, (struct isal_zstream * stream), (stream))
MORVANE_ISAL_FORWARD(void, isal_deflate_stateless_init, (struct isal_zstream * stream), (stream))
MORVANE_ISAL_FORWARD(int, isal_deflate, (struct isal_zstream * stream), (stream))
MORVANE_ISAL_FORWARD(int, isal_deflate_stateless, (struct isal_zstream * stream), (stream))
MORVANE_ISAL_FORWARD(uint32_t, isal_adler32, (uint32_t init, const unsigned char* buf, uint64_t len), (init, buf, len))
MORVANE_ISAL_FORWARD(uint32_t, crc32_gzip_refl, (uint32_t init_crc, const unsigned char* buf, uint64_t len),
                     (init_crc, buf, len))
MORVANE_ISAL_FORWARD(uint32_t, crc32_ieee, (uint32_t init_crc, const unsigned char* buf, uint64_t len),
                     (init_crc, buf, len))
