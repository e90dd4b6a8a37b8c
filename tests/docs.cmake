# The README's layout table against the folders of the tree.
add_test(NAME docs.layout COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/docs/check_layout.py ${CMAKE_SOURCE_DIR})
set_tests_properties(docs.layout PROPERTIES TIMEOUT 60)
