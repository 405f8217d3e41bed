# The executable's icon: the ICO decoder in the OS library, and the icon file
# itself as an object library that only the executable links (a program or
# test without it has no icon resource).
target_sources(brisca_platform_os PRIVATE os/icon.cpp os/icon_ico.cpp)

set(executable_icon_source ${CMAKE_CURRENT_BINARY_DIR}/generated/executable_icon.cpp)
add_custom_command(
  OUTPUT ${executable_icon_source}
  COMMAND ${CMAKE_COMMAND} -DICON=${CMAKE_SOURCE_DIR}/icons/icon.ico -DOUTPUT=${executable_icon_source}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/os/embed_icon.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/icons/icon.ico ${CMAKE_CURRENT_SOURCE_DIR}/os/embed_icon.cmake
  COMMENT "Embedding icons/icon.ico"
  VERBATIM)
add_library(brisca_executable_icon OBJECT ${executable_icon_source})
