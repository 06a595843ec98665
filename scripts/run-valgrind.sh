#!/usr/bin/env bash
# Runs memcheck over the unit tests and over a whole use of the real program under Xvfb.
#
# Unit tests must show no error and no definite leak at all. For the program, Qt's platform
# plugins and the libraries under them (xcb, Mesa's software renderer, D-Bus, GLib) report
# findings of their own that no code of ours can reach; the run fails only when an error or a
# definite leak has a frame in this project's sources.
#
# Usage: scripts/run-valgrind.sh <builddir>     (a build with Qt, e.g. the one of `make build`)
set -uo pipefail

build=$(cd "${1:?usage: run-valgrind.sh <builddir>}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
logs="$build/valgrind"
rm -rf "$logs"
mkdir -p "$logs"
status=0

# Tests left out of the memcheck run, as GoogleTest filters by test program, each with its reason;
# they run in the normal and sanitizer builds.
declare -A left_out=(
  # Fills the descriptor table up to a lowered limit and expects the next open to fail before a
  # file is made. Memcheck keeps descriptors of its own above the program's limit and refuses the
  # program's descriptor only after the system call has made the file, so "b" exists afterwards:
  # a difference of the tool's descriptor handling, not a memory error.
  [rtl_files_test]="-RtlFiles.TooManyOpenFiles"
  # The same with the safe save: every descriptor taken, a save must fail with EMFILE and leave
  # no temporary; under memcheck the open has made the temporary (named, or the named fallback
  # of an unnamed one) before the tool refuses its descriptor.
  [rtl_safe_save_test]="-*/SafeSaveTest.DescriptorsRunningShortPutTheWaitingFilesInPlaceEarly/*"
)

# How memcheck runs the unit tests. Two tests do what the tool itself misreads:
# - A test program that replaces operator new and delete (to count the bytes a call holds) keeps
#   them: by default memcheck swaps its own in for the program's out-of-line operator new but not
#   for the copies the compiler inlined, so blocks from one reach the other and every release
#   reads as invalid. Only the system libraries' allocation functions are replaced here; memcheck
#   still sees every block through malloc and free.
# - Changing a mount's propagation (mount with MS_PRIVATE, as the test that takes /proc away in
#   a mount namespace of its own does) passes no file system type, which the kernel ignores for
#   that call; memcheck checks the type as a string all the same.
suppressions="$logs/tool.supp"
cat >"$suppressions" <<'SUPP'
{
   mount-propagation-has-no-type
   Memcheck:Param
   mount(type)
   fun:mount
}
SUPP
memcheck=(valgrind --tool=memcheck --leak-check=full "--errors-for-leak-kinds=definite,indirect"
          --error-exitcode=99 -q --soname-synonyms=somalloc=nouserintercepts
          --suppressions="$suppressions")

echo "== unit tests"
while IFS= read -r test; do
  name=$(basename "$test")
  filter=()
  [ -n "${left_out[$name]:-}" ] && filter=("--gtest_filter=${left_out[$name]}")
  if (cd "$(dirname "$test")" && "${memcheck[@]}" "./$name" "${filter[@]}" >"$logs/$name.log" 2>&1); then
    echo "ok      $name${filter:+ (left out: ${left_out[$name]#-})}"
  else
    echo "FAILED  $name (see $logs/$name.log)"
    status=1
  fi
done < <(find "$build" -path "$build/valgrind" -prune -o -type f -perm -u+x -name '*_test' -print |
         grep -v '/qt_' | sort)

echo "== the program, a whole use under Xvfb"
wrapper="$logs/morvane-under-valgrind.sh"
cat >"$wrapper" <<WRAP
#!/usr/bin/env bash
exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
  --num-callers=30 --trace-children=yes --log-file="$logs/program.%p.log" "$build/app/morvane" "\$@"
WRAP
chmod +x "$wrapper"
if ! bash "$root/tests/e2e/run_whole_use.sh" "$wrapper" "$root/tests/fixtures" "$logs/whole-use" \
     >"$logs/whole-use.out" 2>&1; then
  echo "FAILED  the whole use did not complete (see $logs/whole-use.out)"
  status=1
fi
# An error record runs from its headline to the blank line after it. It is ours when its innermost
# frame outside the allocator and the C and C++ run-time libraries is code of this project.
ours=$(awk '
  /==[0-9]+== [^ ]/ && /uninitialised|Invalid|Mismatched|definitely lost|overlap|Syscall param/ { rec = $0; keep = 1; first = ""; next }
  keep && /==[0-9]+== *$/ {
    if (first ~ /(win|vcl|rtl|ws|qtws|app)::|TForm[12]::|CorrectIconFile|\/app\/morvane\)/) print rec "\n"
    keep = 0; next }
  keep && first == "" && /(at|by) 0x/ && !/vgpreload|operator new|libc\.so|libstdc\+\+/ { first = $0 }
  keep { rec = rec "\n" $0 }' "$logs"/program.*.log)
if [ -n "$ours" ]; then
  echo "FAILED  memcheck findings in the project's code:"
  echo "$ours"
  status=1
else
  echo "ok      no memcheck finding in the project's code ($(grep -h 'ERROR SUMMARY' "$logs"/program.*.log | head -1 | sed 's/^==[0-9]*== //'), all in system libraries)"
fi
exit $status
