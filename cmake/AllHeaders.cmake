# all_headers: every public header compiled alone in a translation unit of its own (it
# includes what it uses) and all of them together in one (no two clash). The headers are
# globbed when the build is configured, so a new header is checked without listing it.
include_guard(GLOBAL)

# The options of every check: only the compiler's findings matter here, not the code, so no
# optimiser and no debug info.
function(tarn_header_check target)
  add_library(${target} OBJECT ${ARGN})
  # Batched, the headers would no longer be checked one by one.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  target_include_directories(${target} PRIVATE ${TARN_ROOT})
  target_compile_options(${target} PRIVATE ${TARN_WARNINGS} -O0 -g0)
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
  set(together "")
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" ".cpp" source ${out}/alone/${header})
    # CONFIGURE rewrites a file only when its text changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
    string(APPEND together "#include \"${header}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out}/Together.cpp CONTENT "${together}")

  # No precompiled header of the build: it would supply <windows.h> to a header that forgot
  # it. Headers that begin by including the same system headers share those, precompiled
  # as a prefix that is exactly what each of them includes first (tools/lib/header-prefixes).
  set(prefixes ${TARN_ROOT}/tools/lib/header-prefixes)
  execute_process(COMMAND python3 ${prefixes} plan ${out} ${headers}
                  WORKING_DIRECTORY ${TARN_ROOT} COMMAND_ERROR_IS_FATAL ANY)
  include(${out}/prefixes.cmake)
  # What each header begins with, brought up to date before anything is built: when it
  # changes, CMake runs again and chooses again. It is read at every build (a fraction of a
  # second), so a header moved or removed needs no rule. A target of its own, which waits for
  # nothing: a command of all_headers would wait for the checks, and CMake's check with it.
  add_custom_target(all_headers_leads
    COMMAND python3 ${prefixes} leads ${out}/leads.txt ${headers}
    BYPRODUCTS ${out}/leads.txt
    COMMENT "Reading what each header begins with"
    WORKING_DIRECTORY ${TARN_ROOT} VERBATIM)
  set_property(DIRECTORY ${TARN_ROOT} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${prefixes} ${out}/leads.txt)

  set(alone ${TARN_HEADER_PREFIX_NONE})
  list(TRANSFORM alone REPLACE "^(.*)\\.h$" "${out}/alone/\\1.cpp")
  tarn_header_check(all_headers_plain ${alone} ${out}/Together.cpp)
  add_dependencies(all_headers_plain all_headers_leads)
  # One target runs every check; a dependency on an object library would only order them.
  add_custom_target(all_headers ALL)
  add_dependencies(all_headers all_headers_plain)
  foreach(i IN LISTS TARN_HEADER_PREFIXES)
    set(alone ${TARN_HEADER_PREFIX_${i}})
    list(TRANSFORM alone REPLACE "^(.*)\\.h$" "${out}/alone/\\1.cpp")
    tarn_header_check(all_headers_${i} ${alone})
    target_precompile_headers(all_headers_${i} PRIVATE ${out}/prefix_${i}.h)
    add_dependencies(all_headers_${i} all_headers_leads)
    add_dependencies(all_headers all_headers_${i})
  endforeach()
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
