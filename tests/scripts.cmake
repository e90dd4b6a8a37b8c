# The set-up scripts' own checks, against stand-ins for the programs they call.
add_test(NAME scripts.node_env COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/node_env_test.sh)
set_tests_properties(scripts.node_env PROPERTIES TIMEOUT 60)
if(TARGET zarn)
  add_test(NAME scripts.desktop_install
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/desktop_install_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(scripts.desktop_install PROPERTIES TIMEOUT 120)
endif()
add_test(NAME scripts.check_format COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_format_test.sh)
set_tests_properties(scripts.check_format PROPERTIES TIMEOUT 120)
