# Resource bundles: the files in res/ (or a test's own) compiled into a
# static library that src/platform/resources.cpp reads through the symbols
# declared in src/platform/embedded_files.h.
#
#   polvane_add_resource_bundle(<target> FILES <file>...)
#
# Each file is stored under its base name, so base names must be unique
# within a bundle. The bytes are read at build time by this same file run
# as a script, so editing a resource rebuilds the bundle without
# reconfiguring. Link exactly one bundle into each executable that shows
# windows; the link order against polvane_platform does not matter.
#
# Script mode (internal): cmake -DOUTPUT=<file.cpp> -P EmbedResources.cmake -- <file>...

if(CMAKE_SCRIPT_MODE_FILE)
  set(_files "")
  set(_after_separator FALSE)
  math(EXPR _last "${CMAKE_ARGC} - 1")
  foreach(_i RANGE ${_last})
    if(_after_separator)
      list(APPEND _files "${CMAKE_ARGV${_i}}")
    elseif(CMAKE_ARGV${_i} STREQUAL "--")
      set(_after_separator TRUE)
    endif()
  endforeach()

  set(_text "// Generated from the bundle's resource files; do not edit.\n")
  string(APPEND _text "#include \"embedded_files.h\"\n\nnamespace {\n")
  set(_table "")
  set(_index 0)
  foreach(_file IN LISTS _files)
    get_filename_component(_name "${_file}" NAME)
    file(READ "${_file}" _hex HEX)
    string(LENGTH "${_hex}" _hex_length)
    math(EXPR _size "${_hex_length} / 2")
    # One "0xNN," per byte, 16 to a line; the trailing NUL lets text be
    # viewed as a C string without counting it in the size.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
    string(REPEAT "0x..," 16 _line_of_bytes)
    string(REGEX REPLACE "(${_line_of_bytes})" "\\1\n  " _bytes "${_bytes}")
    string(APPEND _text "const unsigned char kFile${_index}[] = {\n  ${_bytes}0x00};\n")
    string(APPEND _table "    {\"${_name}\", kFile${_index}, ${_size}},\n")
    math(EXPR _index "${_index} + 1")
  endforeach()
  string(APPEND _text "}  // namespace\n\n")
  string(APPEND _text "const EmbeddedFile kEmbeddedFiles[] = {\n${_table}};\n")
  string(APPEND _text "const std::size_t kEmbeddedFileCount = ${_index};\n")
  file(WRITE "${OUTPUT}" "${_text}")
  return()
endif()

set(_POLVANE_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(polvane_add_resource_bundle target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "FILES")
  if(NOT ARG_FILES OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "polvane_add_resource_bundle(${target} FILES <file>...): no files given")
  endif()

  set(files "")
  set(names "")
  foreach(file IN LISTS ARG_FILES)
    get_filename_component(path "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(name "${file}" NAME)
    if(name IN_LIST names)
      message(FATAL_ERROR "Resource bundle ${target}: two files named ${name}")
    endif()
    if(NOT name MATCHES "^[A-Za-z0-9_.+-]+$")
      message(FATAL_ERROR "Resource bundle ${target}: unsuitable file name ${name}")
    endif()
    list(APPEND names "${name}")
    list(APPEND files "${path}")
  endforeach()

  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${output}" -P "${_POLVANE_EMBED_SCRIPT}" -- ${files}
    DEPENDS ${files} "${_POLVANE_EMBED_SCRIPT}"
    COMMENT "Embedding resources of ${target}"
    VERBATIM)

  # An object library: its objects go straight into every executable that
  # links it, so the platform archive that refers to them always finds them,
  # whatever the order of the link line.
  add_library(${target} OBJECT "${output}")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src/platform")
  target_link_libraries(${target} INTERFACE polvane_platform_ui)
endfunction()
