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

# Seconds a single test may run before CTest stops it: generous, for a loaded machine or a
# sanitizer build, yet a hung test ends the run instead of stalling it.
set(MARVOKIN_TEST_TIMEOUT 120 CACHE STRING "Time limit of a single test in seconds")

# add_gtest(NAME sources... LIBS libs... [NEEDS_X] [LABEL label] [SANITIZED_TIMEOUT seconds])
# builds a GoogleTest program and registers its tests with CTest, each with the time limit, or
# SANITIZED_TIMEOUT in a sanitizer build for the few that run many times slower there. Tests
# that need the X display get a shared resource lock so they never overlap.
function(add_gtest name)
    cmake_parse_arguments(T "NEEDS_X" "LABEL;SANITIZED_TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    set(timeout ${MARVOKIN_TEST_TIMEOUT})
    if(MARVOKIN_SANITIZE AND T_SANITIZED_TIMEOUT)
        set(timeout ${T_SANITIZED_TIMEOUT})
    endif()
    set(properties TIMEOUT ${timeout})
    if(T_NEEDS_X)
        list(APPEND properties RESOURCE_LOCK xdisplay LABELS x11)
    elseif(T_LABEL)
        list(APPEND properties LABELS ${T_LABEL})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
        PROPERTIES ${properties})
endfunction()
