# The demo product's two albums, made once per build with the host jov (needs sox
# and lame) into JOV_DEMO_ALBUM_DIR: JL_sig-b.jov and JovSetupDJFX.jov, listed in
# JOV_DEMO_ALBUMS. Users name both the files and the target demo_albums in DEPENDS.
set(JOV_DEMO_ALBUM_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/make_demo_albums.sh" CACHE INTERNAL "")
set(JOV_DEMO_ALBUM_DIR "${CMAKE_BINARY_DIR}/demo_albums" CACHE INTERNAL "")
set(JOV_DEMO_ALBUMS "${JOV_DEMO_ALBUM_DIR}/JL_sig-b.jov" "${JOV_DEMO_ALBUM_DIR}/JovSetupDJFX.jov"
    CACHE INTERNAL "")
if(JOV_WINDOWS)
  set(demo_album_tool "${JOV_HOST_TOOL}")
  set(demo_album_tool_dep "${JOV_HOST_TOOL}")
else()
  set(demo_album_tool "$<TARGET_FILE:jov>")
  set(demo_album_tool_dep jov)
endif()
add_custom_command(OUTPUT ${JOV_DEMO_ALBUMS}
  COMMAND "${JOV_DEMO_ALBUM_SCRIPT}" "${demo_album_tool}" "${JOV_DEMO_ALBUM_DIR}"
  DEPENDS "${JOV_DEMO_ALBUM_SCRIPT}" ${demo_album_tool_dep}
  COMMENT "Making the demo albums"
  VERBATIM)
add_custom_target(demo_albums DEPENDS ${JOV_DEMO_ALBUMS})
