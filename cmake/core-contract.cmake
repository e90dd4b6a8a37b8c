# The lists the three sides share, read from contract/ into one header when the
# build is configured; editing a list there configures again.
set(ZARN_CONTRACT_DIR ${CMAKE_SOURCE_DIR}/contract)

# Appends `name` to `out`: the texts at the JSON path `ARGN` of `file`, or, with
# WHERE key value, the `name` of each object there whose `key` is `value`.
function(zarn_contract_list out name file)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "WHERE;IS" "")
  file(READ ${ZARN_CONTRACT_DIR}/${file} text)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${ZARN_CONTRACT_DIR}/${file})
  string(JSON count LENGTH "${text}" ${arg_UNPARSED_ARGUMENTS})
  set(items "")
  set(kept 0)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      if(arg_WHERE)
        string(JSON field ERROR_VARIABLE missing GET "${text}" ${arg_UNPARSED_ARGUMENTS} ${i} ${arg_WHERE})
        if(NOT field STREQUAL arg_IS)
          continue()
        endif()
        string(JSON item GET "${text}" ${arg_UNPARSED_ARGUMENTS} ${i} name)
      else()
        string(JSON item GET "${text}" ${arg_UNPARSED_ARGUMENTS} ${i})
      endif()
      string(APPEND items "\n    \"${item}\",")
      math(EXPR kept "${kept} + 1")
    endforeach()
  endif()
  set(${out} "${${out}}// ${file}\ninline constexpr std::array<std::string_view, ${kept}> ${name} = {${items}\n};\n\n"
      PARENT_SCOPE)
endfunction()

set(lists "")
zarn_contract_list(lists kCollections collections.json collections)
zarn_contract_list(lists kSettingKeys settings.json keys)
zarn_contract_list(lists kCommitmentFields commitment-fields.json fields)
zarn_contract_list(lists kActionsCarriedOutByApp proposal-actions.json actions WHERE carriedOutBy IS app)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/contract_lists.h CONTENT
"#pragma once
// Generated from contract/ when the build is configured; edit the lists there.
#include <array>
#include <string_view>

namespace zarn::contract {

${lists}}  // namespace zarn::contract
" @ONLY)

# The tool server reads the same files: installed beside it as in the source tree.
install(DIRECTORY ${ZARN_CONTRACT_DIR}/ DESTINATION share/zarn/contract FILES_MATCHING PATTERN "*.json")
