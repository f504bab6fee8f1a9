# The host's rooms keep their direction: checked on the sources at every test run.
add_test(NAME layout.includes
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/layout/check_includes.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(layout.includes PROPERTIES LABELS unit)
