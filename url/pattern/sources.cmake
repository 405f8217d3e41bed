target_sources(brisca_url PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/canonicalize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_points.cpp
  ${CMAKE_CURRENT_LIST_DIR}/component.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constructor_string_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/init_processing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/js_regexp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/label_pattern.cpp
  ${CMAKE_CURRENT_LIST_DIR}/part_matcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol_component.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regexp_generator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tokenizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_pattern.cpp
  ${CMAKE_CURRENT_LIST_DIR}/v_flag_class.cpp
)
