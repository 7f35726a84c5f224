# Installs the build into a folder of its own and checks that the program's
# data folders land beside the program, where it looks for them.
# -DBUILD_DIR, -DPREFIX, -DBINDIR (below the prefix), -DHELP (1 when built).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected LucorClient defs/controllers/vantrel/VANT-NWLU4.htm defs/lights/Norvake/RL-630-4.htm)
if(HELP)
  list(APPEND expected doc/LucorSDK_API.chm)
endif()
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${BINDIR}/${file})
    message(FATAL_ERROR "not installed beside the program: ${BINDIR}/${file}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
