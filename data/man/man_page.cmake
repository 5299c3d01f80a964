# Writes the manual page of one program, at build time: the program's --help
# text made into a page by help2man, with the written sections of NAME.h2m.
# The text is taken once and handed to help2man by a stand-in program, so
# whatever --help prints (or if it never answers) the page is made: a
# program whose --help fails or takes longer than 10 s gets the written
# sections under a one-line usage, and the build says so.
#
#   cmake -DPROGRAM=path -DNAME=inscribo-cli -DSUMMARY=text -DVERSION=0.1.0
#         -DINCLUDE=path.h2m -DHELP2MAN=path -DOUTPUT=path.1.gz -P man_page.cmake
foreach(var PROGRAM NAME SUMMARY VERSION INCLUDE HELP2MAN OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "man_page.cmake: ${var} is not set")
  endif()
endforeach()

# The window's program must not look for a display, nor the sanitizer
# builds report the libraries' caches at exit.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          ${PROGRAM} --help
  TIMEOUT 10
  RESULT_VARIABLE status
  OUTPUT_VARIABLE help
  ERROR_QUIET)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(WARNING "${NAME} --help answered '${status}': its manual page has the written "
                  "sections only")
  set(help "Usage: ${NAME} [OPTION]...\n")
endif()

get_filename_component(work ${OUTPUT} DIRECTORY)
set(standin ${work}/${NAME}.help/${NAME})
file(WRITE ${standin}.txt "${help}")
file(WRITE ${standin} "#!/bin/sh\nexec cat '${standin}.txt'\n")
file(CHMOD ${standin} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

string(REGEX REPLACE "\\.gz$" "" page ${OUTPUT})
execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${SUMMARY}
          --version-string=${VERSION} --include=${INCLUDE} --output=${page} ${standin}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man could not write the manual page of ${NAME}")
endif()
execute_process(COMMAND gzip -9 -n -f ${page} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${page}")
endif()
