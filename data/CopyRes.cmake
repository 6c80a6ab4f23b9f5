# Copies the hand-written sample data into the run folder: every file of SOURCE into TARGET except the
# level map files (mkassets writes those with their terrain rows), strings_ru.xml also as string_rus.xml,
# and the DejaVu fonts with their licence (the regular face also as the system fonts folder's default).
#   cmake -DSOURCE=data/res -DTARGET=run/res -DFONT_DIR=... -DFONT_LICENCE=... -P CopyRes.cmake

file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(f IN LISTS files)
  if(f MATCHES "^xml/campaign/level[0-9]+_[0-9]+(_[0-9]+)?\\.xml$")
    continue()
  endif()
  configure_file(${SOURCE}/${f} ${TARGET}/${f} COPYONLY)
endforeach()
if(EXISTS ${SOURCE}/xml/strings_ru.xml)
  configure_file(${SOURCE}/xml/strings_ru.xml ${TARGET}/xml/string_rus.xml COPYONLY)
endif()

configure_file(${FONT_DIR}/DejaVuSans.ttf ${TARGET}/fonts/DejaVuSans.ttf COPYONLY)
configure_file(${FONT_DIR}/DejaVuSans-Bold.ttf ${TARGET}/fonts/DejaVuSans-Bold.ttf COPYONLY)
configure_file(${FONT_DIR}/DejaVuSans.ttf ${TARGET}/fonts/sys/arial.ttf COPYONLY)
configure_file(${FONT_LICENCE} ${TARGET}/LICENSES/DejaVu-fonts.txt COPYONLY)
