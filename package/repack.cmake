# Run by CPack after it has made a package: packs it again so that the same
# commit gives the same bytes whoever builds it, wherever, under any umask
# and at any time. CPack stamps member times from SOURCE_DATE_EPOCH, but
# takes entry order, owners and modes from the build's file system, and the
# .deb's Installed-Size from its directories' sizes; here every entry is
# made root's, 0755 or 0644, dated CPACK_HASLO_EPOCH, and stored in name
# order, by the tools that know how: GNU tar, zip -X and dpkg-deb.

# run COMMAND...: runs the command (a pipeline, with more COMMAND words) and
# stops CPack if any part of it fails.
function(run)
  execute_process(${ARGN} RESULTS_VARIABLE results)
  foreach(result IN LISTS results)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "repacking failed (${result}): ${ARGN}")
    endif()
  endforeach()
endfunction()

set(epoch ${CPACK_HASLO_EPOCH})
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/repack/${name})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})

  # The .deb's Installed-Size is counted from its files alone, as
  # dpkg-gencontrol counts it: a KiB for each directory (the top one too),
  # and each file's size in KiB, rounded up.
  if(name MATCHES "\\.deb$")
    run(COMMAND dpkg-deb --raw-extract ${package} ${tree})
    file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${tree} ${tree}/*)
    set(kib 1)
    foreach(file IN LISTS files)
      if(file MATCHES "^DEBIAN(/|$)")
        continue()
      endif()
      if(IS_DIRECTORY ${tree}/${file})
        math(EXPR kib "${kib} + 1")
      else()
        file(SIZE ${tree}/${file} bytes)
        math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
      endif()
    endforeach()
    file(READ ${tree}/DEBIAN/control control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
    file(WRITE ${tree}/DEBIAN/control "${control}")
  elseif(name MATCHES "\\.zip$")
    run(COMMAND unzip -q ${package} -d ${tree})
  else()
    run(COMMAND tar -xzf ${package} -C ${tree})
  endif()
  run(COMMAND chmod -R u=rwX,go=rX ${tree})
  run(COMMAND find ${tree} -exec touch -h -d @${epoch} {} +)
  file(REMOVE ${package})
  file(GLOB top RELATIVE ${tree} ${tree}/*)

  if(name MATCHES "\\.deb$")
    run(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
      dpkg-deb --root-owner-group -Zgzip --build ${tree} ${package} OUTPUT_QUIET)
  elseif(name MATCHES "\\.zip$")
    # A zip keeps local times, so it is made in UTC.
    run(COMMAND find ${top} COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C sort
      COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -X -q -@ ${package}
      WORKING_DIRECTORY ${tree})
  else()
    run(COMMAND tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@${epoch}
      --format=gnu -C ${tree} -cf - ${top}
      COMMAND gzip -9n OUTPUT_FILE ${package})
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
