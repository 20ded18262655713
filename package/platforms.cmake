# The one reader of package/platforms. Included, it sets HASLO_PLATFORMS to
# the platforms it lists, and for each PLATFORM, HASLO_PLATFORM_<PLATFORM>_ARCH
# and _TYPE to its Debian architecture and file(1) type, and _EMULATOR to
# what runs its haslo on this machine: the emulator its toolchain file gives
# its tests (- where it needs none). Run as a script (cmake -P), it prints
# one PLATFORM|ARCH|EMULATOR|TYPE line for each, for the shell scripts.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/platforms haslo_lines REGEX "^[^# ]")
set(HASLO_PLATFORMS)
foreach(haslo_line IN LISTS haslo_lines)
  string(REGEX MATCH "^([^ |]+) *\\| *([^ |]+) *\\| *(.*[^ ]) *$" haslo_match "${haslo_line}")
  if(NOT haslo_match)
    message(FATAL_ERROR "package/platforms: not PLATFORM | ARCH | TYPE: ${haslo_line}")
  endif()
  set(haslo_platform ${CMAKE_MATCH_1})
  list(APPEND HASLO_PLATFORMS ${haslo_platform})
  set(HASLO_PLATFORM_${haslo_platform}_ARCH ${CMAKE_MATCH_2})
  set(HASLO_PLATFORM_${haslo_platform}_TYPE "${CMAKE_MATCH_3}")
  set(HASLO_PLATFORM_${haslo_platform}_EMULATOR -)
  set(haslo_toolchain ${CMAKE_CURRENT_LIST_DIR}/../cmake/${haslo_platform}.cmake)
  if(EXISTS ${haslo_toolchain})
    file(STRINGS ${haslo_toolchain} haslo_emulator REGEX "^ *set\\(CMAKE_CROSSCOMPILING_EMULATOR .*\\)$" LIMIT_COUNT 1)
    if(haslo_emulator)
      string(REGEX REPLACE "^ *set\\(CMAKE_CROSSCOMPILING_EMULATOR (.*)\\)$" "\\1" haslo_emulator "${haslo_emulator}")
      set(HASLO_PLATFORM_${haslo_platform}_EMULATOR "${haslo_emulator}")
    endif()
  endif()
endforeach()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(haslo_platform IN LISTS HASLO_PLATFORMS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${haslo_platform}|${HASLO_PLATFORM_${haslo_platform}_ARCH}|${HASLO_PLATFORM_${haslo_platform}_EMULATOR}|${HASLO_PLATFORM_${haslo_platform}_TYPE}")
  endforeach()
endif()
