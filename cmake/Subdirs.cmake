# Adds every direct subfolder of the current source folder that has a CMakeLists.txt, so a new
# unit folder joins the build without editing its parent.
function(add_all_subdirectories)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
            add_subdirectory("${child}")
        endif()
    endforeach()
endfunction()

# Seconds a single test may run before CTest stops it: generous, for a loaded machine, yet a hung
# test ends the run instead of stalling it. A sanitizer build runs every test several times
# slower, so there every limit is scaled once, here, rather than test by test.
set(MARVOKIN_TEST_TIMEOUT 120 CACHE STRING "Time limit of a single test in seconds")
# The tests labelled "simulation" play whole games: several minutes in a sanitizer build on a
# loaded machine.
set(MARVOKIN_SIMULATION_TIMEOUT 300 CACHE STRING "Time limit of a simulation test in seconds")
set(MARVOKIN_SANITIZED_TIMEOUT_SCALE 4 CACHE STRING
    "Factor on every test's time limit in a sanitizer build")

# The seconds given, scaled in a sanitizer build, into out.
function(scaled_test_time_limit out seconds)
    if(MARVOKIN_SANITIZE)
        math(EXPR seconds "${seconds} * ${MARVOKIN_SANITIZED_TIMEOUT_SCALE}")
    endif()
    set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# add_display_test(NAME name SECONDS limit COMMAND command args...) runs the command with an X
# display and window manager of its own (tools/with-x.sh), for tests that start programs and
# watch which window is in front or change the keyboard map: no other test's window takes their
# focus, so they need no lock and run beside the others. Each keeps an X server, a window manager
# and the programs it starts busy, so CTest counts it as two of its parallel jobs. The limit is
# scaled in a sanitizer build.
function(add_display_test)
    cmake_parse_arguments(T "" "NAME;SECONDS" "COMMAND" ${ARGN})
    add_test(NAME ${T_NAME} COMMAND bash ${CMAKE_SOURCE_DIR}/tools/with-x.sh ${T_COMMAND})
    scaled_test_time_limit(limit ${T_SECONDS})
    set_tests_properties(${T_NAME} PROPERTIES LABELS x11 TIMEOUT ${limit} PROCESSORS 2)
endfunction()

# add_gtest(NAME sources... LIBS libs... [NEEDS_X] [LABEL label]) builds a GoogleTest program and
# registers its tests with CTest, each with the time limit (the simulation one for the label
# "simulation"). Tests that need the X display get a shared resource lock so they never overlap.
function(add_gtest name)
    cmake_parse_arguments(T "NEEDS_X" "LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    set(timeout ${MARVOKIN_TEST_TIMEOUT})
    if(T_LABEL STREQUAL "simulation")
        set(timeout ${MARVOKIN_SIMULATION_TIMEOUT})
    endif()
    scaled_test_time_limit(timeout ${timeout})
    scaled_test_time_limit(discovery 60)
    set(properties TIMEOUT ${timeout})
    if(T_NEEDS_X)
        list(APPEND properties RESOURCE_LOCK xdisplay LABELS x11)
    elseif(T_LABEL)
        list(APPEND properties LABELS ${T_LABEL})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${discovery} DISCOVERY_MODE PRE_TEST
        PROPERTIES ${properties})
endfunction()
