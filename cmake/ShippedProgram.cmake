# jov_shipped_program(<target> [STRIP])
# A Windows program that ships (a setup, the uninstaller, the programs a payload
# carries): a test checks its imports and image flags (tests/imports/check_imports.py);
# it has no unwind tables; with STRIP it is linked without symbols. Windows build only.
function(jov_shipped_program target)
  cmake_parse_arguments(ARG "STRIP" "" "" ${ARGN})
  # Nothing in a shipped program unwinds: it is built without exceptions and the runtime
  # reports faults through Windows' structured handlers. The unwind tables of the prebuilt
  # runtime and zlib are dropped at the link. (The runtime would hand them to a libgcc DLL
  # only if one were already loaded at start-up; none is.)
  set(no_unwind "${CMAKE_SOURCE_DIR}/cmake/no_unwind_tables.ld")
  target_link_options(${target} PRIVATE "LINKER:-T,${no_unwind}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${no_unwind}")
  if(ARG_STRIP)
    target_link_options(${target} PRIVATE -s)
  endif()
  add_test(NAME imports_${target}
           COMMAND python3 "${CMAKE_SOURCE_DIR}/tests/imports/check_imports.py" $<TARGET_FILE:${target}>)
endfunction()
