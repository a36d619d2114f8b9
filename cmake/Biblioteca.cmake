# Layers. Each library exposes only its own folder: tmv_exponer links
# capas/FOLDER/FOLDER in the build tree to the source folder and makes
# capas/FOLDER the target's include folder, so "#include "tables/tabla.h""
# resolves only for targets that link tmv_tables (directly or through a layer
# above it). Which layer may use which is checked by the test capas.includes
# (cmake/capas.py), against the dependencies declared here.

# tmv_exponer(TARGET FOLDER PUBLIC|PRIVATE): the target's include folder
# exposes FOLDER (a folder of the source tree) and nothing else.
function(tmv_exponer objetivo carpeta alcance)
  set(raiz ${CMAKE_BINARY_DIR}/capas/${carpeta})
  if(NOT EXISTS ${raiz}/${carpeta})
    file(MAKE_DIRECTORY ${raiz})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${carpeta} ${raiz}/${carpeta} SYMBOLIC COPY_ON_ERROR)
  endif()
  target_include_directories(${objetivo} ${alcance} ${raiz})
endfunction()

# tmv_biblioteca(NAME FOLDER DEPENDENCIES...): the static library tmv_NAME of
# every .cpp in the calling folder, exposing that folder, and, when tests are
# built, one GoogleTest program FOLDER_tests of every .cpp in its tests/
# folder, linked with the shared test support (pruebas/).
function(tmv_biblioteca nombre carpeta)
  file(GLOB fuentes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${nombre} STATIC ${fuentes})
  tmv_exponer(${nombre} ${carpeta} PUBLIC)
  target_link_libraries(${nombre} PUBLIC ${ARGN})
  if(TMV_BUILD_TESTS)
    file(GLOB pruebas CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(pruebas)
      add_executable(${carpeta}_tests ${pruebas})
      target_link_libraries(${carpeta}_tests PRIVATE ${nombre} tmv_pruebas GTest::gtest_main)
      # Under Wine a test program's first start can take minutes on a busy
      # machine (the prefix wakes up): its tests are listed when CTest runs,
      # not while building, so a slow start never fails the build.
      if(CMAKE_CROSSCOMPILING)
        gtest_discover_tests(${carpeta}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300)
      else()
        gtest_discover_tests(${carpeta}_tests DISCOVERY_TIMEOUT 60)
      endif()
    endif()
  endif()
endfunction()
