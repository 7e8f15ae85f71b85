# Overload dispatch cache for SWIG-generated Python wrappers.
#
#   add_dispatch_cache(<target> <wrapper.cxx>)
#
# Rewrites the SWIG output <wrapper.cxx> (an OUTPUT of a custom command of the same
# directory) into <wrapper>_dispatch.cxx, adds that file to <target> in place of the
# original and puts the runtime header on the target's include path. The build
# stops if a dispatcher of the wrapper has a shape the rewriting does not know.
set(DISPATCH_CACHE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(DISPATCH_CACHE_PYTHON /usr/bin/python3 CACHE FILEPATH "Interpreter that rewrites the SWIG wrappers")

function(add_dispatch_cache target wrapper)
  get_filename_component(dir ${wrapper} DIRECTORY)
  get_filename_component(stem ${wrapper} NAME_WE)
  set(rewritten ${dir}/${stem}_dispatch.cxx)
  add_custom_command(
    OUTPUT ${rewritten}
    COMMAND ${DISPATCH_CACHE_PYTHON} ${DISPATCH_CACHE_DIR}/add_dispatch_cache.py ${wrapper} ${rewritten}
    DEPENDS ${wrapper} ${DISPATCH_CACHE_DIR}/add_dispatch_cache.py
    COMMENT "Adding the dispatch cache to ${stem}"
    VERBATIM)
  target_sources(${target} PRIVATE ${rewritten})
  target_include_directories(${target} PRIVATE ${DISPATCH_CACHE_DIR})
endfunction()
