# The browser front end, built with emscripten (`make web`): the game library without curl,
# threads or SDL, the web platform of this folder, and the site in build-web/site/.
# The level tables come from the host build's generator (QUILLARO_HOST_BUILD).
set(QUILLARO_HOST_BUILD "" CACHE PATH "A native build folder holding quillaro_levelgen")
if(NOT QUILLARO_HOST_BUILD)
  message(FATAL_ERROR "the web build needs -DQUILLARO_HOST_BUILD=<native build folder>")
endif()

# The system's header-only JSON library, without the rest of the host's include folder.
find_path(QUILLARO_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/sysinc)
file(CREATE_LINK ${QUILLARO_JSON_DIR}/nlohmann ${CMAKE_BINARY_DIR}/sysinc/nlohmann SYMBOLIC)

set(QUILLARO_LEVELS_CPP ${CMAKE_BINARY_DIR}/generated/levels_table.cpp)
add_custom_command(
  OUTPUT ${QUILLARO_LEVELS_CPP}
  COMMAND ${QUILLARO_HOST_BUILD}/quillaro_levelgen generate ${CMAKE_SOURCE_DIR}/content/levels.tsv ${QUILLARO_LEVELS_CPP}
  DEPENDS ${CMAKE_SOURCE_DIR}/content/levels.tsv
  COMMENT "Compiling the level tables (host generator)"
  VERBATIM)

# The same game library as the desktop's: no curl, no threads, no SDL.
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS
  runtime/*.cpp content/*.cpp puzzle/*.cpp store/*.cpp screens/*.cpp online/*.cpp outreach/*.cpp art/*.cpp)
file(GLOB GAME_PLATFORM_SOURCES CONFIGURE_DEPENDS platform/*.cpp)
add_library(quillaro_game STATIC ${GAME_SOURCES} ${GAME_PLATFORM_SOURCES} ${QUILLARO_LEVELS_CPP}
            ${CMAKE_BINARY_DIR}/generated/settings_defaults.cpp)
target_include_directories(quillaro_game PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_include_directories(quillaro_game SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/sysinc)
target_compile_options(quillaro_game PUBLIC -fexceptions)

# The desktop's player-facing stand-ins (sign-in, feed, adverts, game services), on the
# browser's stand-in for the operating system; and the headless doubles, for the driver.
file(GLOB STANDIN_SOURCES CONFIGURE_DEPENDS platform/desktop/*.cpp)
file(GLOB HEADLESS_SOURCES CONFIGURE_DEPENDS platform/headless/*.cpp)
add_library(quillaro_standins STATIC ${STANDIN_SOURCES} ${HEADLESS_SOURCES})
target_link_libraries(quillaro_standins PUBLIC quillaro_game)

file(GLOB WEB_SOURCES CONFIGURE_DEPENDS platform/web/*.cpp)
set(WEB_JS ${CMAKE_SOURCE_DIR}/platform/web/quillaro.js)
set(SITE ${CMAKE_BINARY_DIR}/site)
# The driver's language, the same table as the headless driver's.
set(COMMAND_SOURCES app/commands.cpp app/game_commands.cpp app/platform_commands.cpp app/state_json.cpp)
add_executable(quillaro_web app/web_main.cpp app/web_app.cpp app/web_commands.cpp ${COMMAND_SOURCES} ${WEB_SOURCES})
target_link_libraries(quillaro_web PRIVATE quillaro_standins)
set_target_properties(quillaro_web PROPERTIES OUTPUT_NAME quillaro SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${SITE}
                      LINK_DEPENDS ${WEB_JS})
# No threads, no ASYNCIFY: the browser calls one step function per animation frame.
target_link_options(quillaro_web PRIVATE -fexceptions --js-library ${WEB_JS}
  "SHELL:-s ALLOW_MEMORY_GROWTH=1" "SHELL:-s INITIAL_MEMORY=16MB" "SHELL:-s ENVIRONMENT=web"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['UTF8ToString','stringToUTF8','lengthBytesUTF8']"
  "SHELL:-s EXPORTED_FUNCTIONS=['_main','_malloc','_free']" "SHELL:-s FILESYSTEM=0")

# The site: the shell, the worker, the manifest, the art, the fonts from the system's packages.
file(GLOB SITE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/site/*)
file(GLOB ART_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/art/*.svg)
set(FONT_DIR /usr/share/fonts/truetype/noto)
set(FONTS NotoSans-Regular.ttf NotoSans-Bold.ttf NotoSansThai-Regular.ttf NotoSansThai-Bold.ttf)
foreach(f ${FONTS})
  if(NOT EXISTS ${FONT_DIR}/${f})
    message(FATAL_ERROR "${FONT_DIR}/${f} is missing: install fonts-noto-core")
  endif()
  list(APPEND FONT_PATHS ${FONT_DIR}/${f})
endforeach()
# Every build: copying is only of what changed, and the worker's version follows the files.
add_custom_target(quillaro_site ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${SITE} -DSOURCE=${CMAKE_SOURCE_DIR} "-DSITE_FILES=${SITE_FILES}"
          "-DART_FILES=${ART_FILES}" "-DFONT_PATHS=${FONT_PATHS}" -P ${CMAKE_SOURCE_DIR}/platform/web/site.cmake
  COMMENT "Assembling the site"
  VERBATIM)
add_dependencies(quillaro_site quillaro_web)
