# Run by the wasm build (cmake -P): packs haslo for Node.js as an npm package,
# haslo-VERSION.tgz in OUT. npm pack dates every entry alike and keeps the
# modes it finds, so they are set here first, and the package comes out the
# same wherever it is packed.
#   -DHASLO_JS= the program   -DMANUAL= haslo.1.gz   -DNOTICES= what it links
#   -DPROJECT_VERSION=, -DPROJECT_DESCRIPTION= for package.json
#   -DSOURCE= the checkout    -DOUT= where the package goes

set(stage ${OUT}/npm)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/bin ${stage}/lib ${stage}/man)
file(COPY_FILE ${HASLO_JS} ${stage}/lib/haslo.js)
file(COPY_FILE ${MANUAL} ${stage}/man/haslo.1.gz)
file(COPY_FILE ${SOURCE}/LICENSE ${stage}/LICENSE)
file(COPY_FILE ${NOTICES} ${stage}/NOTICES)
file(COPY_FILE ${SOURCE}/npm/README.md ${stage}/README.md)
file(COPY_FILE ${SOURCE}/npm/haslo ${stage}/bin/haslo)
configure_file(${SOURCE}/npm/package.json.in ${stage}/package.json @ONLY)
execute_process(COMMAND chmod -R u=rwX,go=rX ${stage} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND chmod 0755 ${stage}/bin/haslo COMMAND_ERROR_IS_FATAL ANY)
# npm's cache and logs stay in the build, out of the user's home.
execute_process(COMMAND ${CMAKE_COMMAND} -E env npm_config_cache=${OUT}/npm-cache npm_config_update_notifier=false
    npm pack --quiet --pack-destination ${OUT}
  WORKING_DIRECTORY ${stage} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
