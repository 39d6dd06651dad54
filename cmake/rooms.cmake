# demo_room(NAME SOURCE... [USES ROOM...]): one room of the demo as a static library, written
# against machine/machine.hpp only and built freestanding (no exceptions, no RTTI, no library),
# as DEMO.COM compiles it again. Which PC it runs on is the executable's choice: no room links a
# machine. USES names the rooms that it calls (demo -> vga, geom; geom -> raster, vga). The rooms
# are kept in DEMO_ROOMS, in the order made, for DEMO.COM's link.
function(demo_room name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES")
  add_library(${name} STATIC ${arg_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti -ffreestanding)
  if(arg_USES)
    target_link_libraries(${name} PUBLIC ${arg_USES})
  endif()
  set_property(GLOBAL APPEND PROPERTY DEMO_ROOMS ${name})
endfunction()

# absolute_sources(VAR TARGET...): the sources of the targets as absolute paths, in order, for a
# build that compiles them again (DEMO.COM, the fuzzers' uncovered model).
function(absolute_sources var)
  set(out)
  foreach(target IN LISTS ARGN)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
      list(APPEND out ${source})
    endforeach()
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()
