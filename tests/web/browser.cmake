# The browser suite: the site of the web build (make web) in headless Chromium against the real
# server. `make test` sets QUILLARO_WEB_SITE; a build without it (make sanitize) leaves it out.
set(QUILLARO_WEB_SITE "" CACHE PATH "The web build's site folder, for the browser suite (empty: not run)")
if(QUILLARO_WEB_SITE)
  # The system's interpreter, which has Debian's Selenium.
  find_program(QUILLARO_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  foreach(part Desktop Phone)
    add_test(NAME browser_${part}
      COMMAND ${QUILLARO_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/web/browser_test.py
              --server $<TARGET_FILE:quillaro-server> --game $<TARGET_FILE:quillaro> --site ${QUILLARO_WEB_SITE} ${part})
    set_tests_properties(browser_${part} PROPERTIES LABELS browser TIMEOUT 600)
  endforeach()
endif()
