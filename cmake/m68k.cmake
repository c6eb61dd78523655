# 68000 code assembled with binutils for m68k: the C4 stub of the packer and the
# test programs of both programs.
find_program(M68K_AS m68k-linux-gnu-as REQUIRED)
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy REQUIRED)
find_program(M68K_NM m68k-linux-gnu-nm REQUIRED)

# m68k_assemble(<target> <source> <output> [SYMBOLS <file>] [DEFINE <name=value>...])
# assembles <source> and keeps its text section as <output> (and its symbols as
# listed by nm), built by the custom target <target>.
function(m68k_assemble target source output)
  cmake_parse_arguments(PARSE_ARGV 3 ASM "" "SYMBOLS" "DEFINE")
  set(defines)
  foreach(d ${ASM_DEFINE})
    list(APPEND defines --defsym ${d})
  endforeach()
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}.o)
  set(commands COMMAND ${M68K_AS} -m68000 ${defines} -o ${object} ${source}
               COMMAND ${M68K_OBJCOPY} -O binary -j .text ${object} ${output})
  set(outputs ${output})
  if(ASM_SYMBOLS)
    list(APPEND commands COMMAND ${M68K_NM} ${object} > ${ASM_SYMBOLS})
    list(APPEND outputs ${ASM_SYMBOLS})
  endif()
  add_custom_command(OUTPUT ${outputs} ${commands} DEPENDS ${source}
    COMMENT "Assembling ${source} into ${output}")
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()

