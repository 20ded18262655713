# Run by the build (cmake -P): writes NOTICES, the notices that the licences
# of what a statically linked haslo holds ask to travel with it. What it holds
# is read from the linker's map (MAP): every archive a member was taken from,
# and every object file loaded, that a Debian package installed; or, for a
# build whose linker makes no map, the packages named in PACKAGES. Each part
# is given with its package, that package's source and version, and its
# copyright file, each text once.
#   -DMAP= or -DPACKAGES=   -DOUT= the file to write
#   -DNAME= what is built, as "haslo 1.0.0 for x86_64-linux"   -DSOURCE_ARCHIVE=

# run(OUTPUT COMMAND...): runs the command, stopping on failure; OUTPUT gets
# what it printed.
function(run output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE printed RESULT_VARIABLE result
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "notices: failed (${result}): ${ARGN}")
  endif()
  set(${output} "${printed}" PARENT_SCOPE)
endfunction()

set(parts)
if(DEFINED MAP)
  file(STRINGS ${MAP} lines REGEX "^(/[^ (]+\\.a\\(|LOAD /[^ ]+\\.o$)")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^LOAD " "" line "${line}")
    string(REGEX REPLACE "\\(.*" "" line "${line}")
    file(REAL_PATH ${line} path)
    list(APPEND parts ${path})
  endforeach()
  list(REMOVE_DUPLICATES parts)
  list(SORT parts)
  # Only what a package installed; haslo's own objects are in the build.
  set(packages)
  foreach(path IN LISTS parts)
    execute_process(COMMAND dpkg-query -S ${path} OUTPUT_VARIABLE owner RESULT_VARIABLE result ERROR_QUIET)
    if(result EQUAL 0)
      string(REGEX REPLACE "[:,].*" "" owner "${owner}")
      list(APPEND packages ${owner})
      get_filename_component(file ${path} NAME)
      list(APPEND files_${owner} ${file})
    endif()
  endforeach()
else()
  set(packages ${PACKAGES})
endif()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

set(text "${NAME}: what it is built from, beside its own source\n\n")
string(APPEND text "haslo itself is under the MIT licence, in LICENSE. The program also holds
parts of the libraries below, compiled into it when it was built. Each is
listed by the Debian package it came from, with the source package that
builds it, and that package's copyright file, which gives the libraries'
licences; a text that two packages share is given once.
")
set(seen)
foreach(package IN LISTS packages)
  run(about dpkg-query -W -f=\${Version}\ \${source:Package}\ \${source:Version} ${package})
  string(REPLACE " " ";" about "${about}")
  list(GET about 0 version)
  list(GET about 1 source)
  list(GET about 2 source_version)
  string(APPEND text "\n==== ${package} ${version}, from the source package ${source} ${source_version}\n\n")
  if(files_${package})
    list(JOIN files_${package} ", " files)
    string(APPEND text "Linked from: ${files}\n\n")
  endif()
  if(source MATCHES "^(glibc|cross-toolchain-base)$")
    string(APPEND text "The GNU C Library, under the GNU Lesser General Public License, is linked
statically. Its licence lets you relink haslo with a changed library: the
source of haslo, with how to build it, is in this release's source archive,
${SOURCE_ARCHIVE}, and the library's own source is Debian's source package
${source}, version ${source_version}, which
\"apt-get source ${source}=${source_version}\" fetches on Debian.\n\n")
  endif()
  file(READ /usr/share/doc/${package}/copyright copyright)
  string(SHA256 hash "${copyright}")
  list(FIND seen ${hash} at)
  if(at EQUAL -1)
    list(APPEND seen ${hash})
    set(first_${hash} ${package})
    string(APPEND text "${copyright}")
  else()
    string(APPEND text "Its copyright file is that of ${first_${hash}}, above.\n")
  endif()
endforeach()
file(WRITE ${OUT} "${text}")
