# Checks the linked DEMO.COM image (cmake -DOBJDUMP=... -DELF=... -P check_image.cmake) for
# instructions it must not hold:
# - anything a 386 cannot run (486 and later, the FPU): DOSBox's 386 would stop at it, a real
#   one would fault;
# - string instructions other than the backend's stores (stos): ES holds video memory, so a
#   compiler-made block copy or compare (movs, cmps, scas, lods) would read or write the wrong
#   segment. A compiler-made fill (stos) cannot be told from the backend's here: the compiler is
#   told to make its block moves and fills as loops, and that flag alone keeps it out.
execute_process(COMMAND ${OBJDUMP} -d -m i8086 --no-show-raw-insn ${ELF}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot disassemble ${ELF}")
endif()
string(REGEX MATCHALL "\n +[0-9a-f]+:\t[^\n]*" lines "${listing}")
set(bad)
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\n +([0-9a-f]+):\t(rep[a-z]* )?([a-z0-9]+).*" "\\3" mnemonic "${line}")
  math(EXPR count "${count} + 1")
  if(mnemonic MATCHES "^(bswap|cmpxchg.*|xadd|invd|wbinvd|invlpg|cpuid|rdtsc|rdmsr|wrmsr|rdpmc|cmov.*|ud2|sys.*|f.*|movs[bwl]?|cmps[bwl]?|scas[bwl]?|lods[bwl]?|ins[bwl]?|outs[bwl]?)$")
    string(STRIP "${line}" line)
    list(APPEND bad "${line}")
  endif()
endforeach()
if(count LESS 100)
  message(FATAL_ERROR "${ELF}: only ${count} instructions disassembled; is ${OBJDUMP} working?")
endif()
if(bad)
  list(JOIN bad "\n  " bad)
  message(FATAL_ERROR "${ELF} holds instructions that DEMO.COM must not:\n  ${bad}")
endif()
