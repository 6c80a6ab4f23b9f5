# Stages the run folder's res/ tree for the autoplay archive: every file hard-linked (copied where links
# cannot be made) into TARGET/res, and res/xml/globals.xml written anew with SAMPLE_AUTOPLAY set to
# VALUE, so that the scripts play the game by themselves. The run folder's own files are never written.
#   cmake -DSOURCE=run -DTARGET=run-autoplay/stage -DVALUE=all -P AutoplayRes.cmake

file(REMOVE_RECURSE ${TARGET}/res)
file(GLOB_RECURSE files RELATIVE ${SOURCE}/res ${SOURCE}/res/*)
foreach(f IN LISTS files)
  if(f STREQUAL "xml/globals.xml" OR f STREQUAL "xml/res_processed.xml")
    continue()
  endif()
  get_filename_component(dir ${TARGET}/res/${f} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${SOURCE}/res/${f} ${TARGET}/res/${f} COPY_ON_ERROR)
endforeach()

file(READ ${SOURCE}/res/xml/globals.xml globals)
string(FIND "${globals}" "<String id=\"SAMPLE_AUTOPLAY\" value=\"\"/>" at)
if(at EQUAL -1)
  message(FATAL_ERROR "globals.xml has no empty SAMPLE_AUTOPLAY entry to set")
endif()
string(REPLACE "<String id=\"SAMPLE_AUTOPLAY\" value=\"\"/>" "<String id=\"SAMPLE_AUTOPLAY\" value=\"${VALUE}\"/>"
               globals "${globals}")
file(WRITE ${TARGET}/res/xml/globals.xml "${globals}")
