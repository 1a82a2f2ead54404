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
