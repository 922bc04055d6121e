# The resources every Windows executable carries: the launcher's icon, an
# application manifest and version information from the build settings.
#   orv_add_program_resources(TARGET DESCRIPTION [WINDOW])
# WINDOW: the program draws its own window and declares per-monitor DPI
# awareness, so the system never stretches (blurs) its skin.
#
# No activeCodePage: every narrow text the programs hand to Windows is UTF-8
# converted to UTF-16 explicitly, so nothing depends on the ANSI code page.

# A text as the inside of an .rc string: quotes doubled, backslashes escaped.
function(orv_rc_text out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\"\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(orv_add_program_resources target description)
  cmake_parse_arguments(PARSE_ARGV 2 orv "WINDOW" "" "")
  set(orv_folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(orv_internal_name ${target})
  set(orv_file_name ${target}.exe)
  set(orv_assembly_name "Mendwright.${target}")
  set(orv_icon ${CMAKE_SOURCE_DIR}/resources/icon/launcher.ico)
  set(orv_manifest ${orv_folder}/${target}.manifest)
  string(REPLACE "." "," orv_version_commas "${ORV_VERSION4}")
  set(orv_version4 "${ORV_VERSION4}")
  orv_rc_text(orv_rc_company "${ORV_COMPANY_NAME}")
  orv_rc_text(orv_rc_title "${ORV_PRODUCT_TITLE}")
  orv_rc_text(orv_rc_description "${ORV_PRODUCT_TITLE} ${description}")
  set(orv_dpi_settings "")
  if(orv_WINDOW)
    # PerMonitorV2 where the system knows it (Windows 10 1703 on), else per
    # monitor (8.1), else system-aware (Vista to 8).
    string(APPEND orv_dpi_settings
           "\n      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>"
           "\n      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>")
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/program.manifest.in ${orv_manifest} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/program.rc.in ${orv_folder}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${orv_folder}/${target}.rc)
  # windres reads the icon and the manifest: a new one rebuilds the resource.
  set_source_files_properties(${orv_folder}/${target}.rc PROPERTIES OBJECT_DEPENDS "${orv_icon};${orv_manifest}")
endfunction()
