# cmake -DZIP=zip -DOUTPUT=file.zip -DSOURCE_DIR=dir -DFOLDER=dir -DFILES=a;b
#       -P MakeReleaseZip.cmake
# Zips FILES of FOLDER, in that order, so that the same files give the same
# bytes: every entry has the time of SOURCE_DATE_EPOCH (else of the last
# commit of SOURCE_DIR), a fixed mode, and no owner or extra time fields.
if(NOT ZIP)
  message(FATAL_ERROR "zip was not found: install it (Debian package zip) and configure again")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT epoch)
    message(FATAL_ERROR "No SOURCE_DATE_EPOCH and no git commit in ${SOURCE_DIR}: set SOURCE_DATE_EPOCH")
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${epoch}")
endif()

foreach(file IN LISTS FILES)
  if(file MATCHES "\\.exe$")
    file(CHMOD ${FOLDER}/${file} FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD ${FOLDER}/${file} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  execute_process(COMMAND touch -d @${epoch} ${FOLDER}/${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
file(REMOVE ${OUTPUT})
# Zip's times are local times: UTC makes them the same everywhere.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -D -q ${OUTPUT} ${FILES}
  WORKING_DIRECTORY ${FOLDER} COMMAND_ERROR_IS_FATAL ANY)
