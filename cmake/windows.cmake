# The Windows build: the platform layer and its tests, cross-built with
# cmake/mingw-w64-x86_64.cmake and run under Wine (tests/windows/run.sh).
enable_language(C)

add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
# Wide-character Win32 entry points only; Windows 10 is the oldest system we build for.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
                        WINVER=0x0A00)

add_library(kiv_platform_windows STATIC)
target_include_directories(kiv_platform_windows PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kiv_platform_windows PUBLIC advapi32 shell32 ole32 uuid)
add_subdirectory(src/platform/windows)

# nlohmann-json is header-only, so the host's copy serves the cross-build too. It is linked
# into the build folder on its own: the host's include folder as a whole must stay out of
# reach of the cross compiler.
find_path(KIV_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/host-headers)
file(CREATE_LINK ${KIV_NLOHMANN_INCLUDE}/nlohmann ${CMAKE_BINARY_DIR}/host-headers/nlohmann
     SYMBOLIC)
add_library(kiv_windows_json INTERFACE)
target_include_directories(kiv_windows_json INTERFACE ${CMAKE_BINARY_DIR}/host-headers)

option(KIV_TESTS "Build the tests" ON)
if(KIV_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
