# jov_make_demo_albums(OUTDIR): a build rule, in the calling directory, that makes
# OUTDIR/JL_sig-b.jov and OUTDIR/JovSetupDJFX.jov with the host jov (needs sox and
# lame). Sets JOV_DEMO_ALBUMS in the caller to the two files, for DEPENDS.
set(JOV_DEMO_ALBUM_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/make_demo_albums.sh" CACHE INTERNAL "")
function(jov_make_demo_albums outdir)
  if(JOV_WINDOWS)
    set(tool "${JOV_HOST_TOOL}")
    set(tool_dep "${JOV_HOST_TOOL}")
  else()
    set(tool "$<TARGET_FILE:jov>")
    set(tool_dep jov)
  endif()
  set(albums "${outdir}/JL_sig-b.jov" "${outdir}/JovSetupDJFX.jov")
  add_custom_command(OUTPUT ${albums}
    COMMAND "${JOV_DEMO_ALBUM_SCRIPT}" "${tool}" "${outdir}"
    DEPENDS "${JOV_DEMO_ALBUM_SCRIPT}" ${tool_dep}
    COMMENT "Making the demo albums"
    VERBATIM)
  set(JOV_DEMO_ALBUMS ${albums} PARENT_SCOPE)
endfunction()
