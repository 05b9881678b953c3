# Writes a desktop entry from its template: @<var>@ becomes the program's path
# as one quoted Exec argument. Used at configure time and by the install step.
function(qm_write_desktop_entry template output var program)
  # Inside the quotes ", `, $ and \ take a backslash, itself doubled because the
  # file's string escapes are read first; a % is doubled.
  string(REPLACE "\\" "\\\\\\\\" arg "${program}")
  string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" arg "${arg}")
  string(REPLACE "%" "%%" arg "${arg}")
  set(${var} "\"${arg}\"")
  file(READ "${template}" text)
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE "${output}" "${text}")
endfunction()

# The same as an install step: the entry names the program under the prefix
# given to the install, and goes to PREFIX/<datadir>/applications.
function(qm_install_desktop_entry template name var program_in_prefix)
  set(staged ${CMAKE_CURRENT_BINARY_DIR}/install/${name})
  install(CODE "
    include(\"${QM_DESKTOP_ENTRY_CMAKE}\")
    qm_write_desktop_entry(\"${template}\" \"${staged}\" ${var}
      \"\${CMAKE_INSTALL_PREFIX}/${program_in_prefix}\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
      TYPE FILE FILES \"${staged}\")")
endfunction()
