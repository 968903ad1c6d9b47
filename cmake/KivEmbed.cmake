# Compiles a text file into the program as a std::string_view constant.
# The file is read at configure time; editing it re-runs the configuration.
function(kiv_embed_text target namespace symbol file)
  get_filename_component(abs ${file} ABSOLUTE)
  file(READ ${abs} KIV_EMBED_TEXT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${abs})
  set(KIV_EMBED_NAMESPACE ${namespace})
  set(KIV_EMBED_SYMBOL ${symbol})
  string(REPLACE "::" "_" file_stem "${namespace}_${symbol}")
  set(out ${CMAKE_BINARY_DIR}/generated/embedded/${file_stem}.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/embedded_text.cpp.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
