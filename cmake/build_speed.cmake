# What keeps a clean build short (scripts/test.sh builds four trees, on CI's two cores): ccache, one compiler
# run per batch of sources (a unity build) for the modules and test programs whose sources allow it, and
# precompiled headers for what nearly every test source and every GTK source parses (GoogleTest and GoogleMock,
# nlohmann::json, GTK and WebKitGTK). Each measure has a switch: VORTIXA_CCACHE, VORTIXA_UNITY_BUILD and CMake's
# own CMAKE_DISABLE_PRECOMPILE_HEADERS.

# The cache lives outside the checkout, so that a fresh clone (as CI makes) starts from the last run's objects.
# Paths under the source tree are hashed relative to it and the build folder is left out of the hash, so a clone
# in another folder hits too; the definitions that name absolute paths (the test programs' locations) still
# take part in the hash. Precompiled headers need the sloppiness below (ccache's manual, "Precompiled headers").
option(VORTIXA_CCACHE "Compile through ccache when it is installed" ON)
if(VORTIXA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VORTIXA_CCACHE_PROGRAM ccache)
  if(VORTIXA_CCACHE_PROGRAM)
    if(DEFINED ENV{CCACHE_DIR})
      set(vortixa_ccache_dir "$ENV{CCACHE_DIR}")
    else()
      set(vortixa_ccache_dir "$ENV{HOME}/.cache/vortixa-ccache")
    endif()
    set(vortixa_ccache_launcher ${CMAKE_COMMAND} -E env
      CCACHE_DIR=${vortixa_ccache_dir}
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${VORTIXA_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${vortixa_ccache_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${vortixa_ccache_launcher})
  endif()
endif()

option(VORTIXA_UNITY_BUILD "Compile the test programs' sources in batches" ON)

# vortixa_speed_up_tests(TARGETS target... [GMOCK] [NO_UNITY]): batches the targets' sources (unless NO_UNITY)
# and gives them a precompiled header with GoogleTest (and GoogleMock), nlohmann::json and the standard headers the tests use.
function(vortixa_speed_up_tests)
  cmake_parse_arguments(SPEED "GMOCK;NO_UNITY" "" "TARGETS" ${ARGN})
  set(headers <gtest/gtest.h> <nlohmann/json.hpp> <algorithm> <chrono> <filesystem> <functional> <map> <memory>
    <optional> <string> <string_view> <thread> <utility> <vector>)
  if(SPEED_GMOCK)
    list(APPEND headers <gmock/gmock.h>)
  endif()
  foreach(target IN LISTS SPEED_TARGETS)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
    if(NOT SPEED_NO_UNITY)
      vortixa_unity_build(${target})
    endif()
  endforeach()
endfunction()

# vortixa_gtk_precompiled_header(target...): GTK and WebKitGTK parsed once per target instead of once per source.
function(vortixa_gtk_precompiled_header)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      target_precompile_headers(${target} PRIVATE <gtk/gtk.h> <webkit2/webkit2.h> <memory> <string> <vector>)
    endif()
  endforeach()
endfunction()

# vortixa_unity_build(target...): batches the targets' sources. For modules whose sources keep no helpers of the
# same name in their anonymous namespaces (a batch is one translation unit).
function(vortixa_unity_build)
  if(NOT VORTIXA_UNITY_BUILD)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
  endforeach()
endfunction()
