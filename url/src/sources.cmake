target_sources(brisca_url PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/domain_to_ascii.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_urlencoded.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ip_address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/percent_encode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_setters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utf8.cpp)
