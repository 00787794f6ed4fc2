# The SDL2 implementations of the platform services: window renderer, text, sound. Linked into build/quillaro and the
# benchmarks; the game library itself never links SDL.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QSDL REQUIRED IMPORTED_TARGET sdl2 SDL2_ttf SDL2_image libthai fontconfig libpng)

add_library(quillaro_sdl STATIC ${SDL_SOURCES})
# Threads: pictures for sharing are encoded off the frame.
find_package(Threads REQUIRED)
target_link_libraries(quillaro_sdl PUBLIC quillaro_game quillaro_posix PkgConfig::QSDL Threads::Threads ${CMAKE_DL_LIBS})

# The art is read at run time from an art/ folder next to the executable (or $QUILLARO_ART).
set(ART_COPIES "")
foreach(svg ${ART_SVGS})
  get_filename_component(file ${svg} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/art/${file}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${svg} ${CMAKE_BINARY_DIR}/art/${file}
    DEPENDS ${svg} VERBATIM)
  list(APPEND ART_COPIES ${CMAKE_BINARY_DIR}/art/${file})
endforeach()
add_custom_target(quillaro_art ALL DEPENDS ${ART_COPIES})
add_dependencies(quillaro_sdl quillaro_art)

# Tests of the front end; they choose the offscreen video and dummy sound drivers themselves.
# This file is read before the game's own tests are set up, so it finds GoogleTest itself.
file(GLOB_RECURSE SDL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/sdl/*.cpp)
if(SDL_TEST_SOURCES)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(quillaro_sdl_tests ${SDL_TEST_SOURCES})
  # quillaro_desktop (app/) is defined after this file is read.
  find_package(ZLIB REQUIRED)
  find_package(OpenSSL REQUIRED)
  target_link_libraries(quillaro_sdl_tests PRIVATE quillaro_desktop GTest::gtest GTest::gtest_main pthread ZLIB::ZLIB OpenSSL::SSL)
  target_compile_definitions(quillaro_sdl_tests PRIVATE QUILLARO_BINARY="$<TARGET_FILE:quillaro>")
  add_dependencies(quillaro_sdl_tests quillaro)
  gtest_discover_tests(quillaro_sdl_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/platform/sdl/lsan.supp:print_suppressions=0")
endif()
