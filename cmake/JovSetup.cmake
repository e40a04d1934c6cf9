# jov_add_setup(<target> <payload-file> [SCRIPT <name>] [DEPENDS <targets or files>...]
#               [EXCLUDE_FROM_ALL])
# Builds a setup executable (output <target>.exe) around a payload archive: WinMain, the
# product script products/<name>_script.cpp (default: demo), the setup shell, the
# install engine and the payload reader, the shell's dialogs, images,
# icon and manifest, and the payload as resource OSP 101, stripped and with its imports
# checked (jov_shipped_program). A relative payload path is
# taken from the current binary folder; NONE builds a setup without a payload (its
# start-up fails). EXCLUDE_FROM_ALL builds it only on request, unchecked. Windows build only.
set(JOV_RESOURCE_OUTPUT "${CMAKE_BINARY_DIR}/resources" CACHE INTERNAL "Generated images of the setup")

function(jov_add_setup target payload)
  cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL" "SCRIPT" "DEPENDS" ${ARGN})
  if(NOT ARG_SCRIPT)
    set(ARG_SCRIPT demo)
  endif()
  set(setup_rc "${CMAKE_SOURCE_DIR}/resources/setup.rc")
  add_executable(${target} WIN32 "${CMAKE_SOURCE_DIR}/app/winmain.cpp"
                 "${CMAKE_SOURCE_DIR}/products/${ARG_SCRIPT}_script.cpp" "${setup_rc}")
  if(NOT payload STREQUAL "NONE")
    get_filename_component(payload "${payload}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    set(payload_rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_payload.rc")
    file(GENERATE OUTPUT "${payload_rc}" CONTENT "101 OSP \"${payload}\"\n")
    target_sources(${target} PRIVATE "${payload_rc}")
    # CMake does not see into .rc files: name what they pull in.
    set_source_files_properties("${payload_rc}" PROPERTIES OBJECT_DEPENDS "${payload}")
    # Sections on 4 KiB boundaries in the file as in memory: Wine then maps the payload
    # from the file as Windows does, page by page as it is touched, instead of reading
    # all of it at start-up. The stub without a payload keeps the smaller alignment;
    # jov make-setup lays its setups out on pages in the same way.
    target_link_options(${target} PRIVATE -Wl,--file-alignment=0x1000)
  endif()
  set_source_files_properties("${setup_rc}" PROPERTIES OBJECT_DEPENDS
    "${JOV_RESOURCE_OUTPUT}/setup_icon.ico;${JOV_RESOURCE_OUTPUT}/browser_images.bmp;${CMAKE_SOURCE_DIR}/resources/setup.manifest;${CMAKE_SOURCE_DIR}/resources/setup_ids.h")
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/resources"
                             "${JOV_RESOURCE_OUTPUT}")
  target_link_libraries(${target} PRIVATE jov_wizard jov_generic jov_app jov_player)
  # WinMain and the script are built as the shipped setups are, whichever folder asks.
  set_source_files_properties("${CMAKE_SOURCE_DIR}/app/winmain.cpp"
    "${CMAKE_SOURCE_DIR}/products/${ARG_SCRIPT}_script.cpp"
    PROPERTIES COMPILE_OPTIONS "-fno-exceptions;-fno-asynchronous-unwind-tables;-Os")
  # A payload near 2 GB takes nearly all of the lower 2 GB of address space; the upper
  # half (on 64-bit Windows) leaves the heap room beside it.
  target_link_options(${target} PRIVATE -Wl,--large-address-aware)
  add_dependencies(${target} jov_setup_images)
  if(ARG_EXCLUDE_FROM_ALL)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  else()
    jov_shipped_program(${target} STRIP)
  endif()
  if(ARG_DEPENDS)
    foreach(dep ${ARG_DEPENDS})
      if(TARGET ${dep})
        add_dependencies(${target} ${dep})
      endif()
    endforeach()
  endif()
endfunction()
