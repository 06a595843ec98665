#!/usr/bin/env bash
# Memory of the real program (Qt windows on a virtual display) while browsing a large file:
# opens tests/fixtures/large/large2000.dll through the Open dialog, turns all 40 pages with the
# "↓" arrow, and prints the program's resident memory (VmHWM, VmRSS) before and after.
#
#   docs/measure-memory.sh <program>      e.g. docs/measure-memory.sh build/app/morvane
set -uo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
. "$root/tests/e2e/e2e_lib.sh"
require_tools Xvfb xdotool xdpyinfo import convert

memory() { awk '/^(VmHWM|VmRSS)/ {printf "%s %s kB  ", $1, $2}' "/proc/$program_pid/status"; echo; }

start_xvfb
start_program "$program"
echo "after start-up:            $(memory)"
menu_command f o opens
answer_file_dialog "アイコン取り出しファイルの選択" "アイコン取り出し" \
  "$root/tests/fixtures/large/large2000.dll" "open-dialog"
sleep 1
echo "large2000.dll, page 1:     $(memory)"
for ((page = 2; page <= 40; page++)); do
  click_client 514 324
  sleep 0.2
done
shot "page40"
echo "after 40 pages:            $(memory)"
menu_command f e ends
wait_until 15 program_ended || fail "the program did not end"
rm -rf "$out"
