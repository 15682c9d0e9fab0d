# Shared build helpers.

# lumora_library(<target> [DEPS <targets>...])
# A static library from every .cpp/.h in the calling folder (not in subfolders).
function(lumora_library target)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT _sources)
        file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp "// no sources yet\n")
        set(_sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    endif()
    add_library(${target} STATIC ${_sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

set(LUMORA_TEST_RUNNER ${CMAKE_SOURCE_DIR}/tests/support/run-isolated.sh)

# lumora_test(<name> LABEL <label> SOURCES <files>... [LIBS <targets>...] [X11] [TIMEOUT <s>])
# One QtTest executable, registered with CTest. It runs through the isolation wrapper,
# which gives it its own HOME, TMPDIR and XDG folders (and an Xvfb display with X11).
function(lumora_test name)
    cmake_parse_arguments(ARG "X11" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
    target_link_libraries(${name} PRIVATE Qt5::Test lumora_testsupport ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE
        LUMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        LUMORA_BINARY_DIR="${CMAKE_BINARY_DIR}"
        LUMORA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    set(_mode plain)
    if(ARG_X11)
        set(_mode x11)
    endif()
    add_test(NAME ${name} COMMAND ${LUMORA_TEST_RUNNER} ${_mode} $<TARGET_FILE:${name}>)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT})
endfunction()
