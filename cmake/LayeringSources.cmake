# The files the layering check reads: every C++ source and header of the tree. Shared by
# the build (which re-runs the check when one changes) and the check itself.
function(quorvia_layering_sources out root)
  set(patterns)
  foreach(folder src tests bench tools fuzz)
    foreach(ext h hpp cpp cc)
      list(APPEND patterns ${root}/${folder}/*.${ext})
    endforeach()
  endforeach()
  file(GLOB_RECURSE files ${ARGN} ${patterns})
  set(${out} ${files} PARENT_SCOPE)
endfunction()
