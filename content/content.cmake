# The level tables: content/levels.tsv becomes generated/levels_table.cpp at build time, and a
# test checks the file against the content rules. The tool shares its rules with the game.
# Its spelling check (hunspell-th through libthai's word breaks) stays out of the game: only
# the tool and the tests link it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QSPELL REQUIRED IMPORTED_TARGET libthai hunspell)
find_path(QUILLARO_HUNSPELL_DIR th_TH.dic PATHS ${CMAKE_SYSTEM_PREFIX_PATH} PATH_SUFFIXES share/hunspell
          NO_DEFAULT_PATH REQUIRED)
set(QUILLARO_ALLOWANCE_TSV ${CMAKE_SOURCE_DIR}/content/spelling_allow.tsv)
set(QUILLARO_FUNCTION_WORDS_TSV ${CMAKE_SOURCE_DIR}/content/function_words.tsv)
set(QUILLARO_MISSPELLINGS_TSV ${CMAKE_SOURCE_DIR}/content/misspellings.tsv)
# What the tool, and the tests that drive the same dictionary, are built with.
set(QUILLARO_SPELLER_SOURCES ${CMAKE_SOURCE_DIR}/tools/thai_speller.cpp)
set(QUILLARO_SPELLER_DEFINES QUILLARO_TH_DICT="${QUILLARO_HUNSPELL_DIR}/th_TH"
                             QUILLARO_ALLOWANCE="${QUILLARO_ALLOWANCE_TSV}"
                             QUILLARO_FUNCTION_WORDS="${QUILLARO_FUNCTION_WORDS_TSV}"
                             QUILLARO_MISSPELLINGS="${QUILLARO_MISSPELLINGS_TSV}"
                             QUILLARO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_executable(quillaro_levelgen tools/levelgen.cpp content/level_rules.cpp content/clue_rules.cpp platform/utf8.cpp
               ${QUILLARO_SPELLER_SOURCES})
target_include_directories(quillaro_levelgen PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(quillaro_levelgen PRIVATE PkgConfig::QSPELL)
target_compile_definitions(quillaro_levelgen PRIVATE ${QUILLARO_SPELLER_DEFINES})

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
# Every rule, the spelling of every answer and clue against hunspell-th included.
add_test(NAME content_check
         COMMAND quillaro_levelgen check ${QUILLARO_LEVELS_TSV} ${odd_args} --allow ${QUILLARO_ALLOWANCE_TSV}
                 --function-words ${QUILLARO_FUNCTION_WORDS_TSV} --misspellings ${QUILLARO_MISSPELLINGS_TSV})
# The checker must refuse a broken file too, or the test above proves nothing.
add_test(NAME content_check_refuses_a_broken_file
         COMMAND quillaro_levelgen check ${CMAKE_SOURCE_DIR}/tests/content/bad_levels.tsv
                 --allow ${CMAKE_SOURCE_DIR}/tests/content/no_allowance.tsv)
set_tests_properties(content_check_refuses_a_broken_file PROPERTIES WILL_FAIL TRUE)
