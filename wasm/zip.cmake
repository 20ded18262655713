# Run by the wasm build (cmake -P): zips FILES into OUT/NAME.zip, in a
# directory NAME, the way the release archives are packed: every entry 0644
# or 0755, dated EPOCH, in name order, by zip -X in UTC. The directory is
# left beside the zip, unpacked, for the page's tests.

set(tree ${OUT}/${NAME})
file(REMOVE_RECURSE ${tree} ${OUT}/${NAME}.zip)
file(MAKE_DIRECTORY ${tree})
foreach(file IN LISTS FILES)
  file(COPY ${file} DESTINATION ${tree})
endforeach()
execute_process(COMMAND chmod -R u=rwX,go=rX ${tree} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${tree} -exec touch -h -d @${EPOCH} {} + COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find ${NAME} COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C sort
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -X -q -@ ${NAME}.zip
  WORKING_DIRECTORY ${OUT} COMMAND_ERROR_IS_FATAL ANY)
