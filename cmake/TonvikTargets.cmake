# Warnings for the project's own code; JUCE headers come in as system includes.
function(tonvik_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror=unused-result)
endfunction()

# A library for one subsystem folder: every .cpp in the folder, include root src/.
#   tonvik_add_subsystem_library(NAME tonvik_x SOURCES a.cpp b.cpp LINKS tonvik_y PRIVATE_LINKS tonvik_z [HEADLESS])
# LINKS are what the folder's headers include; PRIVATE_LINKS what only its sources include.
# HEADLESS compiles the folder against tonvik_juce_headless: a UI module's header fails its build.
function(tonvik_add_subsystem_library)
    cmake_parse_arguments(ARG "HEADLESS" "NAME" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
    if(NOT ARG_SOURCES)
        # A folder with headers only (or none yet) still gives its users the include root.
        add_library(${ARG_NAME} INTERFACE)
        target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${ARG_NAME} INTERFACE tonvik_juce ${ARG_LINKS} ${ARG_PRIVATE_LINKS})
        return()
    endif()
    add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} PUBLIC tonvik_juce ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    if(ARG_HEADLESS)
        # Private, so the libraries above that link this one keep the whole of JUCE.
        target_link_libraries(${ARG_NAME} PRIVATE tonvik_juce_headless)
    endif()
    tonvik_warnings(${ARG_NAME})
endfunction()

# One GoogleTest executable per subsystem test folder, each test its own CTest entry.
#   tonvik_add_gtest(NAME tonvik_x_tests SOURCES ... LINKS ... [RUN_SERIAL] [LABEL ui|jack|app])
# RUN_SERIAL tests run alone, with nothing else loading the machine.
# LABEL says what the tests need, the most first: app (they start the built application), jack
# (the JACK server, with or without a window), ui (a window on the X display); without it the
# table in tests/CMakeLists.txt gives it, and a test with none is headless: the suite runs those
# first, in parallel (devtools/run-tests.sh). One label a test: CTest sums its time per label.
# A sanitized build runs several times slower, so its runs raise the per-test limit.
set(TONVIK_TEST_TIMEOUT 120 CACHE STRING "Seconds a single test may run")

function(tonvik_add_gtest)
    cmake_parse_arguments(ARG "RUN_SERIAL" "NAME;LABEL" "SOURCES;LINKS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE tonvik_test_support ${ARG_LINKS})
    tonvik_warnings(${ARG_NAME})
    if(NOT ARG_LABEL)
        set(ARG_LABEL ${TONVIK_TEST_LABEL_${ARG_NAME}})
    endif()
    if(NOT ARG_LABEL)
        # A test that must run alone shares the display or the JACK server: the headless ones run
        # all at once beside the others, so such a test says which it needs.
        if(ARG_RUN_SERIAL)
            message(FATAL_ERROR "${ARG_NAME} runs alone but has no label: name it in tests/CMakeLists.txt")
        endif()
        set(ARG_LABEL headless)
    endif()
    set(properties TIMEOUT ${TONVIK_TEST_TIMEOUT} LABELS ${ARG_LABEL})
    if(ARG_RUN_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
endfunction()

# A small program that a test starts as a second process (locks, the scanner, crashes).
#   tonvik_add_test_helper(NAME x SOURCES ... LINKS ...)
function(tonvik_add_test_helper)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE tonvik_juce ${ARG_LINKS})
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    tonvik_warnings(${ARG_NAME})
endfunction()
