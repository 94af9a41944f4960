# The four boundary tables are compiled into the program from the data folder
# VELMORA_BOUNDARY_DIR (divisions.json, districts.json, upazilas.json,
# constituencies.json). The files stay where they are: tools/boundary_gen turns
# each into C++ constants under the build folder, and src/data/map builds the
# tables from those constants at their first read. Nothing is read at run time.

set(VELMORA_BOUNDARY_TABLES
    "divisions:divisionSource:division"
    "districts:districtSource:district"
    "upazilas:upazilaSource:upazila"
    "constituencies:constituencySource:constituency")

set(_missing "")
foreach(entry ${VELMORA_BOUNDARY_TABLES})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 file)
  if(NOT EXISTS "${VELMORA_BOUNDARY_DIR}/${file}.json")
    list(APPEND _missing "${file}.json")
  endif()
endforeach()
if(_missing)
  if(NOT IS_DIRECTORY "${VELMORA_BOUNDARY_DIR}")
    set(_problem "the folder does not exist")
  else()
    list(JOIN _missing ", " _missing)
    set(_problem "it lacks ${_missing}")
  endif()
  message(FATAL_ERROR
    "Boundary data not found: VELMORA_BOUNDARY_DIR is \"${VELMORA_BOUNDARY_DIR}\" and ${_problem}.\n"
    "Point the build at the folder holding divisions.json, districts.json, upazilas.json and "
    "constituencies.json, e.g. cmake -S . -B build -DVELMORA_BOUNDARY_DIR=/path/to/boundaries")
endif()

set(_out ${CMAKE_BINARY_DIR}/generated/boundaries)
file(MAKE_DIRECTORY ${_out})
foreach(entry ${VELMORA_BOUNDARY_TABLES})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 file)
  list(GET parts 1 function)
  list(GET parts 2 word)
  set(_in "${VELMORA_BOUNDARY_DIR}/${file}.json")
  set(_cpp "${_out}/${file}_source.cpp")
  add_custom_command(
    OUTPUT ${_cpp}
    COMMAND $<TARGET_FILE:velmora_boundary_gen> ${_in} ${_cpp} ${function} ${word}
    DEPENDS velmora_boundary_gen ${_in}
    COMMENT "Compiling the ${word} boundaries from ${_in}"
    VERBATIM)
  target_sources(velmora_core PRIVATE ${_cpp})
  set_source_files_properties(${_cpp} PROPERTIES SKIP_AUTOMOC ON GENERATED ON)
endforeach()
