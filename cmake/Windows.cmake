# The Windows build's additions, included last by the top-level CMakeLists
# when building for Windows.

# Every executable carries the UTF-8 manifest and binary standard output
# (windows/), unless it brings resources of its own.
enable_language(RC)
add_subdirectory(${CMAKE_SOURCE_DIR}/windows ${CMAKE_BINARY_DIR}/windows)
function(tmv_ejecutables carpeta resultado)
  get_property(objetivos DIRECTORY ${carpeta} PROPERTY BUILDSYSTEM_TARGETS)
  set(lista)
  foreach(t ${objetivos})
    get_target_property(tipo ${t} TYPE)
    if(tipo STREQUAL "EXECUTABLE")
      list(APPEND lista ${t})
    endif()
  endforeach()
  get_property(subcarpetas DIRECTORY ${carpeta} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subcarpetas})
    tmv_ejecutables(${sub} deSub)
    list(APPEND lista ${deSub})
  endforeach()
  set(${resultado} ${lista} PARENT_SCOPE)
endfunction()
tmv_ejecutables(${CMAKE_SOURCE_DIR} TMV_EJECUTABLES)
foreach(t ${TMV_EJECUTABLES})
  # A program with resources of its own (win/) carries its own manifest.
  get_target_property(fuentes ${t} SOURCES)
  list(FILTER fuentes INCLUDE REGEX "\\.rc$")
  if(NOT fuentes)
    target_link_libraries(${t} PRIVATE tmv_programa_windows)
  endif()
endforeach()

# Beside each .exe the test scripts call, a shell script of the same name
# without .exe runs it under Wine in the build's private prefix, so that the
# batch tool's end-to-end tests run unchanged on the Windows build.
set(TMV_ENVOLTORIOS mirveldra mirveldra_sin_pagina mirantel-simulado)
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "' '" TMV_EMULADOR)
foreach(programa ${TMV_ENVOLTORIOS})
  if(TARGET ${programa})
    file(GENERATE OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${programa}
         CONTENT "#!/bin/sh\n# Runs ${programa}.exe under Wine.\nexec '${TMV_EMULADOR}' \"$(dirname \"$0\")/${programa}.exe\" \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()

# The README's round trip on this build under Wine, byte for byte against the
# Linux build in TMV_BIN_LINUX (skipped when that build is not there).
if(TMV_BUILD_TESTS)
  set(TMV_BIN_LINUX ${CMAKE_SOURCE_DIR}/build/bin CACHE PATH "The Linux build's programs, to compare with")
  add_test(NAME windows.ida_y_vuelta
           COMMAND bash ${CMAKE_SOURCE_DIR}/windows/tests/ida_y_vuelta.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                   ${TMV_BIN_LINUX} ${CMAKE_SOURCE_DIR} ${TMV_WINEPREFIX})
  set_tests_properties(windows.ida_y_vuelta PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RESOURCE_LOCK mtemp)
  # The batch tool's arguments with "Año" and "€" where the manifest sets no code page.
  add_test(NAME windows.argumentos_anchos
           COMMAND bash ${CMAKE_SOURCE_DIR}/windows/tests/argumentos_anchos.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                   ${CMAKE_SOURCE_DIR})
  set_tests_properties(windows.argumentos_anchos PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()

# The installer (scripts/package-windows.sh) installs, runs and uninstalls
# silently; alone, because it waits for every process of the prefix to end.
if(TMV_BUILD_TESTS)
  add_test(NAME windows.instalador
           COMMAND bash ${CMAKE_SOURCE_DIR}/windows/tests/instalador.sh ${CMAKE_BINARY_DIR}/paquete
                   ${CMAKE_SOURCE_DIR}/cmake/ejecutar-wine.sh ${TMV_WINEPREFIX} ${CMAKE_SOURCE_DIR})
  set_tests_properties(windows.instalador PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RUN_SERIAL ON)
endif()
