# Helpers for the project's own targets.

# Warnings for our own code (never for the framework's).
add_library(velorin_warnings INTERFACE)
target_compile_options(velorin_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-missing-field-initializers)

# Precompiled JUCE headers for a target that includes them.
function(velorin_use_juce_pch target)
    target_precompile_headers(${target} PRIVATE
        <juce_core/juce_core.h>
        <juce_events/juce_events.h>
        <juce_data_structures/juce_data_structures.h>)
endfunction()

# velorin_add_library(<name> SOURCES ... [DEPENDS ...] [JUCE_PCH])
# One static library per source folder; the folder itself is the include root.
function(velorin_add_library name)
    cmake_parse_arguments(ARG "JUCE_PCH" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE velorin_warnings)
    if(ARG_JUCE_PCH)
        velorin_use_juce_pch(${name})
    endif()
endfunction()

# velorin_add_tests(<name> SOURCES ... DEPENDS ...)
# One GoogleTest executable per subsystem; its main comes from velorin_test_main.
function(velorin_add_tests name)
    cmake_parse_arguments(ARG "JUCE_PCH" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} velorin_test_main velorin_warnings)
    if(ARG_JUCE_PCH)
        velorin_use_juce_pch(${name})
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
endfunction()
