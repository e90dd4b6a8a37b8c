# Publishing and voice: libcurl for the outside services, and the service
# configuration that each build supplies (empty unless given at configure time).
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(zarn_core PUBLIC PkgConfig::LIBCURL)

set(ZARN_PUBLISH_PROJECT_ID "" CACHE STRING "Cloud project id for publishing")
set(ZARN_PUBLISH_REGION "us-central1" CACHE STRING "Region of the publishing cloud functions")
set(ZARN_PUBLISH_API_KEY "" CACHE STRING "Web API key of the publishing project")
set(ZARN_PUBLISH_CLIENT_ID "" CACHE STRING "OAuth client id of the Google sign-in")
set(ZARN_VOICE_API_BASE "https://api.elevenlabs.io" CACHE STRING "Base address of the speech service")

foreach(var ZARN_PUBLISH_PROJECT_ID ZARN_PUBLISH_REGION ZARN_PUBLISH_API_KEY ZARN_PUBLISH_CLIENT_ID)
  if(NOT "${${var}}" MATCHES "^[A-Za-z0-9._-]*$")
    message(FATAL_ERROR "${var} may hold only letters, digits, '.', '_' and '-'")
  endif()
endforeach()
if(NOT ZARN_VOICE_API_BASE MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "ZARN_VOICE_API_BASE must be https://host with no path or trailing slash")
endif()

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/zarn_build_services.h CONTENT [[
#pragma once
// Generated at configure time from the build's cache variables.
#define ZARN_BUILD_PUBLISH_PROJECT_ID "@ZARN_PUBLISH_PROJECT_ID@"
#define ZARN_BUILD_PUBLISH_REGION "@ZARN_PUBLISH_REGION@"
#define ZARN_BUILD_PUBLISH_API_KEY "@ZARN_PUBLISH_API_KEY@"
#define ZARN_BUILD_PUBLISH_CLIENT_ID "@ZARN_PUBLISH_CLIENT_ID@"
#define ZARN_BUILD_VOICE_API_BASE "@ZARN_VOICE_API_BASE@"
]] @ONLY)
