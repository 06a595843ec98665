# Link options for the programs, whose process start is a large part of many runs: `morvane`
# and `morvane-thumbnailer` are started once for every file or command, and the window program
# is judged by how soon its window is on the screen. Measured on `morvane --version`
# (docs/performance.md): most of a start was the dynamic linker loading the C++ library and
# binding symbols; linked in, the start takes 0.66 ms in place of 1.14.
#
# morvane_tidy_link(<target>): relative relocations packed (DT_RELR, where the linker has it: a
# few hundred bytes in place of a table of 24 bytes a relocation), -Wl,-O1 (hash tables with
# fewer collisions) and --as-needed (no library that nothing uses). The program stays
# position-independent (Debian's hardening; leaving it out saved a further 0.03 ms) and binds
# lazily, the toolchain's default: a bound-now program binds the symbols of every path it never
# takes.
#
# morvane_quick_start(<target>): the above, and the C++ run-time and libgcc linked in
# (-static-libstdc++ -static-libgcc). Debian asks a shared library not to do this (two copies
# of the C++ run-time in one process); a program that loads no C++ library of anyone else's may,
# and `morvane` and the thumbnailer load none. The window program loads Qt, a C++ library, and
# keeps the shared run-time.
#
# morvane_isal_on_demand(<target>): ISA-L's routines taken from its library on their first call
# (app/isal_on_demand.cpp) rather than the library loaded and bound at the start.
#
# The sanitizer and fuzz builds link as they are: their run-times replace parts of the C++
# run-time and wrap the dynamic loading.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" MORVANE_LINKER_PACKS_RELOCS)

function(morvane_tidy_link target)
  if(MORVANE_SANITIZE OR MORVANE_FUZZ)
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,-O1 -Wl,--as-needed)
  if(MORVANE_LINKER_PACKS_RELOCS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()

function(morvane_quick_start target)
  if(MORVANE_SANITIZE OR MORVANE_FUZZ)
    return()
  endif()
  morvane_tidy_link(${target})
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
endfunction()

function(morvane_isal_on_demand target)
  if(MORVANE_SANITIZE OR MORVANE_FUZZ)
    return()
  endif()
  get_target_property(isal_libraries PkgConfig::ISAL INTERFACE_LINK_LIBRARIES)
  list(GET isal_libraries 0 isal_library)
  execute_process(COMMAND objdump -p ${isal_library} OUTPUT_VARIABLE isal_dynamic)
  if(NOT isal_dynamic MATCHES "SONAME +([^ \t\r\n]+)")
    message(WARNING "ISA-L's library ${isal_library} names no SONAME: ${target} loads it at its start")
    return()
  endif()
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/app/isal_on_demand.cpp)
  target_compile_definitions(${target} PRIVATE MORVANE_ISAL_SONAME="${CMAKE_MATCH_1}")
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  # --as-needed leaves the library out once every routine it gave is defined here.
  target_link_options(${target} PRIVATE -Wl,--as-needed)
endfunction()
