# Removes what the last install put down, as its manifest lists it:
#   [DESTDIR=<root>] cmake -DMANIFEST=<build>/install_manifest.txt -P uninstall.cmake
# The manifest names the files under the prefix alone; a staged install is removed from
# under the same DESTDIR.
# The program's own folders go when they are empty (a tunnel program someone put into
# resources/ stays, and so does its folder); the desktop's caches that the install brought
# up to date are brought up to date again.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: ${MANIFEST} is missing (make install writes it)")
endif()
file(STRINGS "${MANIFEST}" listed)
set(files "")
foreach(f IN LISTS listed)
  list(APPEND files "$ENV{DESTDIR}${f}")
endforeach()
set(program_dir "")
set(icon_dir "")
set(apps_dir "")
foreach(f IN LISTS files)
  if(IS_SYMLINK "${f}" OR EXISTS "${f}")
    message(STATUS "Removing: ${f}")
    file(REMOVE "${f}")
  endif()
  if(f MATCHES "^(.*/lib/kiv)/kiv$")
    set(program_dir "${CMAKE_MATCH_1}")
  elseif(f MATCHES "^(.*/share/icons/hicolor)/")
    set(icon_dir "${CMAKE_MATCH_1}")
  elseif(f MATCHES "^(.*/share/applications)/")
    set(apps_dir "${CMAKE_MATCH_1}")
  endif()
endforeach()

foreach(dir "${program_dir}/resources" "${program_dir}")
  if(program_dir AND IS_DIRECTORY "${dir}")
    file(GLOB left "${dir}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${dir}")
    endif()
  endif()
endforeach()

find_program(icon_cache gtk-update-icon-cache)
if(icon_cache AND icon_dir AND EXISTS "${icon_dir}/icon-theme.cache")
  execute_process(COMMAND "${icon_cache}" -q -t -f "${icon_dir}")
endif()
find_program(desktop_database update-desktop-database)
if(desktop_database AND apps_dir AND EXISTS "${apps_dir}/mimeinfo.cache")
  execute_process(COMMAND "${desktop_database}" -q "${apps_dir}")
endif()
