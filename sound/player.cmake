# The waveOut player of the setup's sounds (Windows only).
add_library(jov_player STATIC "${CMAKE_CURRENT_LIST_DIR}/sound_player.cpp")
target_link_libraries(jov_player PUBLIC jov_sound jov_payload jov_system_dlls)
jov_build_for_size(jov_player)
