# Installs the desktop entry with the installed executable's full path in its Exec line, so that
# the desktop starts it whether or not its PATH holds the prefix's bin folder (a desktop session
# rarely has ~/.local/bin on it). Run by `cmake --install` with MC_DESKTOP_ENTRY,
# MC_DESKTOP_STAGING, MC_INSTALL_BINDIR and MC_INSTALL_DATADIR set.
file(READ "${MC_DESKTOP_ENTRY}" entry)
set(executable "${CMAKE_INSTALL_PREFIX}/${MC_INSTALL_BINDIR}/merchant-app")
# Written as it is when it has no character the entry format reserves, as usual paths have (the
# generic xdg-open takes the first word of the line as it stands, quotes included); otherwise
# quoted as the format asks: a backslash, quote, backquote or dollar gets a backslash, and every
# backslash is then doubled by the format's rule for strings.
set(written "${executable}")
if(executable MATCHES "[] \t\n\"'\\><~|&;$*?#()`[]")
  set(quoted "${executable}")
  string(REPLACE "\\" "\\\\\\\\" quoted "${quoted}")
  foreach(special "\"" "`" "$")
    string(REPLACE "${special}" "\\\\${special}" quoted "${quoted}")
  endforeach()
  set(written "\"${quoted}\"")
endif()
string(REPLACE "\nExec=merchant-app " "\nExec=${written} " entry "${entry}")
if(NOT entry MATCHES "\nExec=[^m]")
  message(FATAL_ERROR "${MC_DESKTOP_ENTRY} has no Exec line starting merchant-app")
endif()
file(WRITE "${MC_DESKTOP_STAGING}/merchant-companion.desktop" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${MC_INSTALL_DATADIR}/applications" TYPE FILE
     FILES "${MC_DESKTOP_STAGING}/merchant-companion.desktop")
