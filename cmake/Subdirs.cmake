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

# add_gtest(NAME sources... LIBS libs... [NEEDS_X]) builds a GoogleTest program and registers it
# with CTest. Tests that need the X display get a shared resource lock so they never overlap.
function(add_gtest name)
    cmake_parse_arguments(T "NEEDS_X" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    if(T_NEEDS_X)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST PROPERTIES RESOURCE_LOCK xdisplay LABELS x11)
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
    endif()
endfunction()
