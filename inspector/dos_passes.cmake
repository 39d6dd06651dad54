# Turns dos_passes.tsv into the C++ table of inspector::dos_passes().
#   cmake -DTABLE=dos_passes.tsv -DOUT=dos_passes.cpp -P dos_passes.cmake
file(STRINGS ${TABLE} lines)
set(rows "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^cycles_per_ms\t([0-9]+)$")
    set(cycles_per_ms ${CMAKE_MATCH_1})
  elseif(line MATCHES "^port_write_ns\t([0-9]+)$")
    set(port_write_ns ${CMAKE_MATCH_1})
  elseif(line MATCHES "^([0-9]+)\t([0-9]+)\t([0-9]+)\t([0-9]+)$")
    if(NOT CMAKE_MATCH_1 EQUAL count)
      message(FATAL_ERROR "${TABLE}: pass ${CMAKE_MATCH_1} where pass ${count} belongs")
    endif()
    string(APPEND rows "    {${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}, ${CMAKE_MATCH_4}},\n")
    math(EXPR count "${count} + 1")
  elseif(NOT line MATCHES "^#" AND NOT line MATCHES "^pass\t")
    message(FATAL_ERROR "${TABLE}: a line that is no pass: '${line}'")
  endif()
endforeach()
if(count EQUAL 0 OR NOT DEFINED cycles_per_ms OR NOT DEFINED port_write_ns)
  message(FATAL_ERROR "${TABLE}: no passes, or no cycles_per_ms or port_write_ns line")
endif()
file(WRITE ${OUT} "// Made from ${TABLE} by dos_passes.cmake.
#include \"inspector/timing.hpp\"

namespace inspector {
namespace {
constexpr DosPass table[] = {
${rows}};
}  // namespace

const DosPasses& dos_passes()
{
    static const DosPasses passes{table, ${count}, ${cycles_per_ms}, ${port_write_ns}};
    return passes;
}

}  // namespace inspector
")
