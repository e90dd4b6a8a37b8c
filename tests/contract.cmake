# The contracts the native side, the front end and the tool server share (contract/).
add_test(NAME contract.commands
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/contract/check_commands.py
                 $<TARGET_FILE:zarn-headless> ${CMAKE_SOURCE_DIR}/contract/commands.json)
set_tests_properties(contract.commands PROPERTIES TIMEOUT 60)
