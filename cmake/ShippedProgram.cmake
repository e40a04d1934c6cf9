# jov_shipped_program(<target> [STRIP])
# A Windows program that ships (a setup, the uninstaller, the programs a payload
# carries): a test checks its imports and image flags (tests/imports/check_imports.py);
# with STRIP it is linked without symbols. Windows build only.
function(jov_shipped_program target)
  cmake_parse_arguments(ARG "STRIP" "" "" ${ARGN})
  if(ARG_STRIP)
    target_link_options(${target} PRIVATE -s)
  endif()
  add_test(NAME imports_${target}
           COMMAND python3 "${CMAKE_SOURCE_DIR}/tests/imports/check_imports.py" $<TARGET_FILE:${target}>)
endfunction()
