# Writes the AppStream metainfo from its template.
#   cmake -DIN=<template> -DOUT=<file> [-DSCREENSHOT_URL=<https address of docs/screenshots>] -P metainfo.cmake
#
# Software centres take screenshots by web address only. The project names no public address of
# its own, so the screenshots are listed only when the address where docs/screenshots is
# published is given; otherwise the metainfo has none.
if(NOT IN OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DIN=<template> -DOUT=<file> [-DSCREENSHOT_URL=<url>] -P metainfo.cmake")
endif()

# file name, English caption, Japanese caption; the first is the default screenshot.
set(shots
  "main-window.png|The main window|メインウィンドウ"
  "icons-on-board.png|The icons of a DLL on a coloured board|色を付けた台に並んだ DLL のアイコン"
  "individual-mode.png|Saving one icon under a name of your choosing|アイコンを一つ選んで個別保存"
  "help-window.png|The help window|使用説明のウィンドウ")

set(MORVANE_SCREENSHOTS "")
if(SCREENSHOT_URL)
  if(NOT SCREENSHOT_URL MATCHES "^https?://")
    message(FATAL_ERROR "SCREENSHOT_URL must be a web address (http or https): ${SCREENSHOT_URL}")
  endif()
  string(REGEX REPLACE "/+$" "" base "${SCREENSHOT_URL}")
  set(block "  <screenshots>\n")
  set(type " type=\"default\"")
  foreach(shot IN LISTS shots)
    string(REPLACE "|" ";" fields "${shot}")
    list(GET fields 0 file)
    list(GET fields 1 caption)
    list(GET fields 2 caption_ja)
    string(APPEND block
      "    <screenshot${type}>\n"
      "      <caption>${caption}</caption>\n"
      "      <caption xml:lang=\"ja\">${caption_ja}</caption>\n"
      "      <image>${base}/${file}</image>\n"
      "    </screenshot>\n")
    set(type "")
  endforeach()
  string(APPEND block "  </screenshots>")
  set(MORVANE_SCREENSHOTS "${block}")
endif()
configure_file("${IN}" "${OUT}" @ONLY)
