# What `make install` and the package put on a system: the program, its desktop entry named
# after the application identifier, its icons in the hicolor theme, its AppStream metainfo, and
# the copyright and changelog in its documentation folder. Every name and text comes from
# config/app.json and packaging/changelog, so the desktop shows what the program says of itself.
include(GNUInstallDirs)

set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)

string(JSON TAVRENOK_IDENTIFIER GET "${tavrenok_app_json}" identifier)
string(JSON TAVRENOK_PRODUCT_NAME GET "${tavrenok_app_json}" productName)
string(JSON TAVRENOK_PACKAGE_NAME GET "${tavrenok_app_json}" package name)
string(JSON TAVRENOK_DESCRIPTION GET "${tavrenok_app_json}" package description)
string(JSON TAVRENOK_AUTHORS GET "${tavrenok_app_json}" package authors)
# A Debian synopsis may not start with the package's name, so the package and the metainfo take
# this one; the desktop entry's comment is the package description of config/app.json.
set(TAVRENOK_SUMMARY "Encrypted configuration vault for a team")
# Lines short enough for a Debian package's description.
string(JOIN "\n" TAVRENOK_LONG_DESCRIPTION
  "${TAVRENOK_PRODUCT_NAME} keeps a team's application configuration, one JSON"
  "document per project and environment, encrypted in a vault folder that the"
  "team shares through any synced folder. Every member opens the vault with a"
  "passphrase of their own, and their role decides which environments they may"
  "read and change.")
# GTK names the window's class after the program, its first letter in capitals.
string(SUBSTRING ${TAVRENOK_PACKAGE_NAME} 0 1 first_letter)
string(SUBSTRING ${TAVRENOK_PACKAGE_NAME} 1 -1 other_letters)
string(TOUPPER ${first_letter} first_letter)
set(TAVRENOK_WINDOW_CLASS ${first_letter}${other_letters})

# The changelog's newest entry names the version, the maintainer and the release date.
file(STRINGS ${packaging_dir}/changelog changelog_lines)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging_dir}/changelog)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^${TAVRENOK_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog's newest entry is not version ${PROJECT_VERSION}: ${changelog_head}")
endif()
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- (.+ <[^>]+>)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(TAVRENOK_MAINTAINER ${CMAKE_MATCH_1})
    set(day ${CMAKE_MATCH_2})
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_3} month)
    math(EXPR month "${month} + 1")
    string(LENGTH ${day} day_digits)
    string(LENGTH ${month} month_digits)
    if(day_digits EQUAL 1)
      set(day 0${day})
    endif()
    if(month_digits EQUAL 1)
      set(month 0${month})
    endif()
    set(TAVRENOK_RELEASE_DATE ${CMAKE_MATCH_4}-${month}-${day})
    break()
  endif()
endforeach()
if(NOT TAVRENOK_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog's newest entry has no closing line with a maintainer and a date")
endif()

set(desktop_entry ${CMAKE_BINARY_DIR}/packaging/${TAVRENOK_IDENTIFIER}.desktop)
set(metainfo ${CMAKE_BINARY_DIR}/packaging/${TAVRENOK_IDENTIFIER}.metainfo.xml)
configure_file(${packaging_dir}/desktop_entry.desktop.in ${desktop_entry} @ONLY)
configure_file(${packaging_dir}/metainfo.xml.in ${metainfo} @ONLY)

# Debian wants the changelog compressed at the highest level, with no name or time stored.
find_program(GZIP gzip REQUIRED)
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${GZIP} -9nc ${packaging_dir}/changelog > ${changelog_gz}
  DEPENDS ${packaging_dir}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(tavrenok_changelog ALL DEPENDS ${changelog_gz})

install(TARGETS tavrenok RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size 32x32 128x128 128x128@2)
  string(REPLACE "@2" "@2x" icon_file ${size})
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${icon_file}.png DESTINATION ${hicolor}/${size}/apps
          RENAME ${TAVRENOK_IDENTIFIER}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/icon.svg DESTINATION ${hicolor}/scalable/apps RENAME ${TAVRENOK_IDENTIFIER}.svg)
install(FILES ${packaging_dir}/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
