# Copies the hand-written sample data into the run folder: every file of SOURCE into TARGET except the
# level map files (mkassets writes those with their terrain rows), strings_ru.xml also as string_rus.xml,
# and the DejaVu fonts with their licence (the regular face also as the system fonts folder's default).
# With SCRIPT_LOG on, the copy of xml/globals.xml has the scripts' trace ("TP_LOG") on.
#   cmake -DSOURCE=data/res -DTARGET=run/res -DFONT_DIR=... -DFONT_LICENCE=... [-DSCRIPT_LOG=ON] -P CopyRes.cmake

file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(f IN LISTS files)
  if(f MATCHES "^xml/campaign/level[0-9]+_[0-9]+(_[0-9]+)?\\.xml$" OR (SCRIPT_LOG AND f STREQUAL "xml/globals.xml"))
    continue()
  endif()
  configure_file(${SOURCE}/${f} ${TARGET}/${f} COPYONLY)
endforeach()
if(SCRIPT_LOG AND EXISTS ${SOURCE}/xml/globals.xml)
  file(READ ${SOURCE}/xml/globals.xml globals)
  string(FIND "${globals}" "<Boolean id=\"TP_LOG\" value=\"0\"/>" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "globals.xml has no TP_LOG entry set to 0 to switch on")
  endif()
  string(REPLACE "<Boolean id=\"TP_LOG\" value=\"0\"/>" "<Boolean id=\"TP_LOG\" value=\"1\"/>" globals "${globals}")
  file(WRITE ${TARGET}/xml/globals.xml.new "${globals}")
  # Written only when it changes, so that what depends on the copy is not made again for nothing.
  file(COPY_FILE ${TARGET}/xml/globals.xml.new ${TARGET}/xml/globals.xml ONLY_IF_DIFFERENT)
  file(REMOVE ${TARGET}/xml/globals.xml.new)
endif()
if(EXISTS ${SOURCE}/xml/strings_ru.xml)
  configure_file(${SOURCE}/xml/strings_ru.xml ${TARGET}/xml/string_rus.xml COPYONLY)
endif()

configure_file(${FONT_DIR}/DejaVuSans.ttf ${TARGET}/fonts/DejaVuSans.ttf COPYONLY)
configure_file(${FONT_DIR}/DejaVuSans-Bold.ttf ${TARGET}/fonts/DejaVuSans-Bold.ttf COPYONLY)
configure_file(${FONT_DIR}/DejaVuSans.ttf ${TARGET}/fonts/sys/arial.ttf COPYONLY)
configure_file(${FONT_LICENCE} ${TARGET}/LICENSES/DejaVu-fonts.txt COPYONLY)
