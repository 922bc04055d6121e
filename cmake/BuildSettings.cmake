# The operator's build-time settings. Rebuild with -DORV_PRODUCT_TITLE=... etc.
# to brand the updater for another server; the defaults point at the demo
# patch server that scripts/run.sh serves on 127.0.0.1.
set(ORV_PRODUCT_TITLE "OrvKestrin Dawnfall" CACHE STRING "Product title (window title, per-user store key)")
set(ORV_COMPANY_NAME "Mendwright" CACHE STRING "Company named in the Windows executables' version information")
set(ORV_PRODUCT_VERSION "${PROJECT_VERSION}" CACHE STRING
    "Release number in the Windows executables' version information: one to four numbers separated by dots")
set(ORV_SHORTCUT_NAME "" CACHE STRING "Desktop shortcut name; empty for none")
set(ORV_NEWS_URL "http://127.0.0.1:8642/upd/news/index.html" CACHE STRING "News page URL")
set(ORV_PATCH_URL "http://127.0.0.1:8642/upd/patch/" CACHE STRING
    "Patch base URL, or several separated by ';' (mirrors), tried in this order")
set(ORV_GAME_EXECUTABLE "system\\\\orv.exe" CACHE STRING "Game executable, relative to the game folder")
set(ORV_BACKUP_SWITCH 0 CACHE STRING "1 = keep a backup copy of every replaced file")
set(ORV_MAX_LIST_SIZE 67108864 CACHE STRING "Largest packed update list, in bytes, the updater accepts")
set(ORV_LIST_PUBLIC_KEY "" CACHE STRING
    "Public key (64 hex digits, from patch-tree keygen) the update list must be signed with; empty: lists are not checked")
option(ORV_USE_ZSTD "The updater takes the zstd copies of files that a patch tree offers (OFF: only .bz2 files)" ON)
option(ORV_BUTTON_CAPTIONS
       "Draw the picture buttons' captions in the player's language; OFF for button pictures with words of their own" ON)
# C++ spells a switch true or false, whatever spelling CMake was given.
foreach(switch ORV_USE_ZSTD ORV_BUTTON_CAPTIONS)
  if(${switch})
    set(${switch}_VALUE true)
  else()
    set(${switch}_VALUE false)
  endif()
endforeach()
string(LENGTH "${ORV_LIST_PUBLIC_KEY}" orv_key_length)
if(NOT ORV_LIST_PUBLIC_KEY MATCHES "^[0-9a-fA-F]*$" OR NOT orv_key_length MATCHES "^(0|64)$")
  message(FATAL_ERROR "ORV_LIST_PUBLIC_KEY must be empty or the 64 hex digits of a public key from patch-tree keygen")
endif()

if(NOT ORV_PRODUCT_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
  message(FATAL_ERROR "ORV_PRODUCT_VERSION must be one to four numbers separated by dots, such as 1.4.2")
endif()
# Windows wants all four numbers, each below 65536.
string(REPLACE "." ";" orv_version_parts "${ORV_PRODUCT_VERSION}")
list(LENGTH orv_version_parts orv_version_count)
while(orv_version_count LESS 4)
  list(APPEND orv_version_parts 0)
  math(EXPR orv_version_count "${orv_version_count} + 1")
endwhile()
foreach(orv_part IN LISTS orv_version_parts)
  if(orv_part GREATER 65535)
    message(FATAL_ERROR "ORV_PRODUCT_VERSION: each number must be below 65536")
  endif()
endforeach()
list(JOIN orv_version_parts "." ORV_VERSION4)

# The patch servers as the items of a C++ array.
set(ORV_PATCH_URL_ITEMS "")
foreach(orv_url IN LISTS ORV_PATCH_URL)
  if(NOT orv_url MATCHES "^https?://[^\"\\ ]+$")
    message(FATAL_ERROR "ORV_PATCH_URL: \"${orv_url}\" is no http or https URL without blanks, quotes or backslashes")
  endif()
  string(APPEND ORV_PATCH_URL_ITEMS "\"${orv_url}\", ")
endforeach()
if(ORV_PATCH_URL_ITEMS STREQUAL "")
  message(FATAL_ERROR "ORV_PATCH_URL must name at least one patch server")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
add_library(build_settings INTERFACE)
target_include_directories(build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
