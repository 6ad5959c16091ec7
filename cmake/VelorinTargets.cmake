# Helpers for the project's own targets.

# The folder the standalone program is built into, with the programs that must lie beside it
# (the crash reporter "Skorrel").
set(VELORIN_PROGRAM_DIR "${PROJECT_BINARY_DIR}/app/standalone")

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
endfunction()

# velorin_test_timeout(<out-var> <seconds>)
# ctest's time limit for a test that needs at most <seconds> in a plain build. Sanitizer builds run
# tests several times slower (the thread sanitizer most: a screen test takes up to two minutes
# there instead of seconds), so they allow more.
function(velorin_test_timeout out seconds)
    if(VELORIN_SANITIZE MATCHES "thread")
        math(EXPR seconds "${seconds} * 10")
    elseif(VELORIN_SANITIZE)
        math(EXPR seconds "${seconds} * 4")
    endif()
    set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# velorin_add_tests(<name> SOURCES ... DEPENDS ... [JUCE_PCH | JUCE_GUI_PCH] [DISPLAY] [SECRET_SERVICE])
# One GoogleTest executable per subsystem; its main comes from velorin_test_main.
# DISPLAY: the program needs an X display; ctest runs it as one test through
# scripts/with-display, which starts a private Xvfb server when DISPLAY is not set
# (one server for the whole program instead of one per test case).
# SECRET_SERVICE: the program needs a Secret Service; ctest runs it as one test through
# scripts/with-secret-service (a private D-Bus session with a throwaway keyring).
# RESOURCE_LOCK <name>: ctest runs the program as one test and never beside another test holding
# the same lock ("jack": private JACK servers do not start reliably side by side).
function(velorin_add_tests name)
    cmake_parse_arguments(ARG "JUCE_PCH;JUCE_GUI_PCH;DISPLAY;SECRET_SERVICE" "RESOURCE_LOCK" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} velorin_test_main velorin_warnings)
    if(ARG_JUCE_GUI_PCH)
        velorin_use_juce_gui_pch(${name})
    elseif(ARG_JUCE_PCH)
        velorin_use_juce_pch(${name})
    endif()
    set(launcher)
    if(ARG_SECRET_SERVICE)
        list(APPEND launcher "${PROJECT_SOURCE_DIR}/scripts/with-secret-service")
    endif()
    if(ARG_DISPLAY)
        list(APPEND launcher "${PROJECT_SOURCE_DIR}/scripts/with-display")
    endif()
    if(launcher OR ARG_RESOURCE_LOCK)
        add_test(NAME ${name}
            COMMAND ${launcher} $<TARGET_FILE:${name}>
            WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
        velorin_test_timeout(timeout 600)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
        if(ARG_RESOURCE_LOCK)
            set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
        endif()
        return()
    endif()
    velorin_test_timeout(timeout 300)
    velorin_test_timeout(discovery_timeout 60)
    gtest_discover_tests(${name}
        WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        DISCOVERY_TIMEOUT ${discovery_timeout}
        PROPERTIES TIMEOUT ${timeout})
endfunction()
