# Helpers for the project's own targets.

# Warnings for our own code (never for the framework's).
add_library(velorin_warnings INTERFACE)
target_compile_options(velorin_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-missing-field-initializers)

# Unity builds: the sources of each library and test program are compiled in batches, one
# translation unit per batch, so that the framework's and the test library's headers are read
# once per batch instead of once per file. Sources whose file-local names clash with another
# source of their target are listed in cmake/VelorinUnityExclusions.cmake and compiled on their own.
option(VELORIN_UNITY_BUILD "Compile the project's sources in batches (unity builds)" ON)
set(VELORIN_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
include(VelorinUnityExclusions)

function(velorin_use_unity_build target)
    if(NOT VELORIN_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELORIN_UNITY_BATCH_SIZE})
    # A batch includes its sources, which the compiler then takes for headers: test fixtures in
    # anonymous namespaces would warn as types of a header with internal linkage.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${path}")
        if(path IN_LIST VELORIN_UNITY_EXCLUSIONS)
            set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

# Precompiled JUCE headers for a target that includes them.
function(velorin_use_juce_pch target)
    target_precompile_headers(${target} PRIVATE
        <juce_core/juce_core.h>
        <juce_events/juce_events.h>
        <juce_data_structures/juce_data_structures.h>)
endfunction()

# The same plus the graphics and widget headers, for targets that build user interfaces.
function(velorin_use_juce_gui_pch target)
    target_precompile_headers(${target} PRIVATE
        <juce_core/juce_core.h>
        <juce_events/juce_events.h>
        <juce_data_structures/juce_data_structures.h>
        <juce_graphics/juce_graphics.h>
        <juce_gui_basics/juce_gui_basics.h>)
endfunction()

# velorin_add_library(<name> SOURCES ... [DEPENDS ...] [JUCE_PCH | JUCE_GUI_PCH])
# One static library per source folder; the folder itself is the include root.
function(velorin_add_library name)
    cmake_parse_arguments(ARG "JUCE_PCH;JUCE_GUI_PCH" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE velorin_warnings)
    if(ARG_JUCE_GUI_PCH)
        velorin_use_juce_gui_pch(${name})
    elseif(ARG_JUCE_PCH)
        velorin_use_juce_pch(${name})
    endif()
    velorin_use_unity_build(${name})
endfunction()

# velorin_add_tests(<name> SOURCES ... DEPENDS ... [JUCE_PCH | JUCE_GUI_PCH] [DISPLAY])
# One GoogleTest executable per subsystem; its main comes from velorin_test_main.
# DISPLAY: the program needs an X display; ctest runs it as one test through
# scripts/with-display, which starts a private Xvfb server when DISPLAY is not set
# (one server for the whole program instead of one per test case).
function(velorin_add_tests name)
    cmake_parse_arguments(ARG "JUCE_PCH;JUCE_GUI_PCH;DISPLAY" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} velorin_test_main velorin_warnings)
    # Every test source reads the test library's headers: they are precompiled with the rest.
    if(ARG_JUCE_GUI_PCH)
        velorin_use_juce_gui_pch(${name})
    elseif(ARG_JUCE_PCH)
        velorin_use_juce_pch(${name})
    endif()
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
    velorin_use_unity_build(${name})
    # The code under test is optimised in its libraries; the tests' own sources (expectations,
    # fixtures, signal set-up) need little optimising and compile much faster without it.
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
    if(ARG_DISPLAY)
        add_test(NAME ${name}
            COMMAND "${PROJECT_SOURCE_DIR}/scripts/with-display" $<TARGET_FILE:${name}>
            WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
        set_tests_properties(${name} PROPERTIES TIMEOUT 600)
        return()
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
endfunction()
