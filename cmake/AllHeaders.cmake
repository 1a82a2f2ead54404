# all_headers: every public header compiled alone in a translation unit of its own (it
# includes what it uses) and all of them together in one (no two clash). The headers are
# globbed when the build is configured, so a new header is checked without listing it.
include_guard(GLOBAL)

# The Windows headers are parsed, not compiled: whether each compiles alone is all the check
# asks (the sources that include them compile them with every warning), and clang, given the
# MinGW headers and GCC's C++ library, parses them in about half the time GCC takes to
# compile them. Without clang, GCC compiles them.
if(NOT TARN_NATIVE)
  find_program(TARN_HEADER_PARSER NAMES clang++ clang++-14)
endif()

function(tarn_header_check target)
  if(NOT TARN_HEADER_PARSER)
    add_library(${target} OBJECT ${ARGN})
    # Batched, the headers would no longer be checked one by one.
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    target_include_directories(${target} PRIVATE ${TARN_ROOT})
    # Only the compiler's findings matter here, not the code: no optimiser, no debug info.
    target_compile_options(${target} PRIVATE ${TARN_WARNINGS} -O0 -g0)
    return()
  endif()
  set(flags --target=${TARN_MINGW_PREFIX} -std=c++20 -fsyntax-only -w -nostdinc++)
  # GCC's C++ library, as the MinGW compiler finds it; clang brings its own intrinsics.
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    if(dir MATCHES "/include/c\\+\\+")
      list(APPEND flags -isystem ${dir})
    endif()
  endforeach()
  get_directory_property(definitions DIRECTORY ${TARN_ROOT} COMPILE_DEFINITIONS)
  foreach(definition IN LISTS definitions)
    list(APPEND flags -D${definition})
  endforeach()
  list(APPEND flags -I${TARN_ROOT})
  set(stamps)
  foreach(source IN LISTS ARGN)
    set(stamp ${source}.parsed)
    file(RELATIVE_PATH shown ${CMAKE_BINARY_DIR} ${source})
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${TARN_HEADER_PARSER} ${flags} -MD -MF ${stamp}.d -MT ${stamp} ${source}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${source}
      DEPFILE ${stamp}.d
      COMMENT "Parsing ${shown} alone"
      VERBATIM)
    list(APPEND stamps ${stamp})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${stamps})
endfunction()

function(tarn_all_headers)
  set(folders platform tarnobject tarnnet kelbox browser Components)
  set(patterns)
  foreach(folder IN LISTS folders)
    list(APPEND patterns ${TARN_ROOT}/${folder}/*.h)
  endforeach()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${TARN_ROOT} ${patterns})
  list(SORT headers)

  set(out ${CMAKE_BINARY_DIR}/all_headers)
  set(sources)
  set(together "")
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" ".cpp" source ${out}/alone/${header})
    # CONFIGURE rewrites a file only when its text changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
    list(APPEND sources ${source})
    string(APPEND together "#include \"${header}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out}/Together.cpp CONTENT "${together}")
  list(APPEND sources ${out}/Together.cpp)

  # No precompiled header: it would supply <windows.h> to a header that forgot it.
  tarn_header_check(all_headers ${sources})
endfunction()

# window_free_headers (native build): the model's headers and the edit's text model need no
# window, so that window-free libraries and tests may use them. Each compiles alone here,
# natively, which keeps the platform's window headers out of them.
function(tarn_window_free_headers)
  set(headers
    Components/xc/core/XcCustomContainer.h
    Components/xc/core/XcEditText.h
    kelbox/KelBoxes.h
    kelbox/TarnProtocol.h
    tarnnet/Connections.h
    tarnnet/DmxAreas.h
    tarnnet/DmxSources.h
    tarnnet/EtherOutputs.h
    tarnnet/NetObjects.h
    tarnobject/Dirty.h
    tarnobject/TarnImages.h
    tarnobject/TarnObject.h)
  set(out ${CMAKE_BINARY_DIR}/window_free_headers)
  set(sources)
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" ".cpp" source ${out}/${header})
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
    list(APPEND sources ${source})
  endforeach()
  tarn_header_check(window_free_headers ${sources})
endfunction()
