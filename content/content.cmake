# The level tables: content/levels.tsv becomes generated/levels_table.cpp at build time, and a
# test checks the file against the content rules. The tool shares its rules with the game.
add_executable(quillaro_levelgen tools/levelgen.cpp content/level_rules.cpp)
target_include_directories(quillaro_levelgen PRIVATE ${CMAKE_SOURCE_DIR})

set(QUILLARO_LEVELS_TSV ${CMAKE_SOURCE_DIR}/content/levels.tsv)
set(QUILLARO_LEVELS_CPP ${CMAKE_BINARY_DIR}/generated/levels_table.cpp)
# Levels whose Thai answer may hold a unit of another shape than letter-plus-marks (at most two).
set(QUILLARO_ODD_UNIT_LEVELS "")

add_custom_command(
  OUTPUT ${QUILLARO_LEVELS_CPP}
  COMMAND quillaro_levelgen generate ${QUILLARO_LEVELS_TSV} ${QUILLARO_LEVELS_CPP}
  DEPENDS quillaro_levelgen ${QUILLARO_LEVELS_TSV}
  COMMENT "Compiling the level tables"
  VERBATIM)
target_sources(quillaro_game PRIVATE ${QUILLARO_LEVELS_CPP})

set(odd_args "")
foreach(level ${QUILLARO_ODD_UNIT_LEVELS})
  list(APPEND odd_args --odd-unit ${level})
endforeach()
enable_testing()
add_test(NAME content_check COMMAND quillaro_levelgen check ${QUILLARO_LEVELS_TSV} ${odd_args})
# The checker must refuse a broken file too, or the test above proves nothing.
add_test(NAME content_check_refuses_a_broken_file
         COMMAND quillaro_levelgen check ${CMAKE_SOURCE_DIR}/tests/content/bad_levels.tsv)
set_tests_properties(content_check_refuses_a_broken_file PROPERTIES WILL_FAIL TRUE)
