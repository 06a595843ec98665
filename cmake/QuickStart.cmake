# morvane_quick_start(<target>)
# Link options for a program that is started once for every file or command (`morvane`,
# `morvane-thumbnailer`), where the process start is a large part of a run. Measured on `morvane
# --version` (docs/performance.md): most of a start was the dynamic linker loading the C++
# library and binding its symbols; linked in, the start takes 0.74 ms in place of 1.14.
# - The C++ run-time and libgcc are linked in (-static-libstdc++ -static-libgcc). Debian asks a
#   shared library not to do this (two copies of the C++ run-time in one process); a program that
#   loads no C++ library of anyone else's may, and these two load none.
# - Relative relocations packed (DT_RELR, where the linker has it): the run-time linked in brings
#   some 3,000 of them, and the packed table is a few hundred bytes in place of 75 KB to read.
# - -Wl,-O1 (hash tables with fewer collisions) and --as-needed (no library that nothing uses).
# - The program stays position-independent (Debian's hardening; leaving it out saved a further
#   0.03 ms), and binds lazily, the toolchain's default: a bound-now program binds the symbols of
#   every path it never takes.
# The sanitizer and fuzz builds keep the shared run-time, as their run-times replace parts of it.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" MORVANE_LINKER_PACKS_RELOCS)

function(morvane_quick_start target)
  if(MORVANE_SANITIZE OR MORVANE_FUZZ)
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,-O1 -Wl,--as-needed)
  if(MORVANE_LINKER_PACKS_RELOCS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()
