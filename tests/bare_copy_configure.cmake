# Copies the checkout's files (tracked and not ignored, as a fresh clone would have
# them) into an empty temporary folder with nothing beside it, and configures that
# copy with no extra options. Configuring is where a build that still reaches
# outside the repository for its inputs first fails.
#
#   cmake -DSRC=<checkout> -DGIT=<git> [-DGENERATOR=Ninja] -P bare_copy_configure.cmake
if(NOT GIT OR NOT EXISTS "${GIT}")
  message("SKIPPED: git is not available")
  return()
endif()
execute_process(COMMAND "${GIT}" -C "${SRC}" -c core.quotepath=off ls-files --cached --others --exclude-standard
                RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message("SKIPPED: ${SRC} is not a git checkout: ${err}")
  return()
endif()

if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp "$ENV{TMPDIR}")
else()
  set(tmp "/tmp")
endif()
string(RANDOM LENGTH 10 tag)
set(root "${tmp}/velmora-bare-${tag}")
set(copy "${root}/velmora")
file(MAKE_DIRECTORY "${copy}")

string(REPLACE "\n" ";" files "${listing}")
set(count 0)
foreach(f IN LISTS files)
  if(f STREQUAL "" OR NOT EXISTS "${SRC}/${f}" OR IS_DIRECTORY "${SRC}/${f}")
    continue()  # deleted in the working tree, or a submodule
  endif()
  get_filename_component(dir "${copy}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SRC}/${f}" "${copy}/${f}")
  math(EXPR count "${count} + 1")
endforeach()
message(STATUS "copied ${count} files to ${copy}")

set(gen)
if(GENERATOR)
  set(gen -G "${GENERATOR}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${copy}" -B "${copy}/build" ${gen}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
file(REMOVE_RECURSE "${root}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring a bare copy of the repository failed (${rc}):\n${err}\n${out}")
endif()
message(STATUS "a bare copy configures")
