# Writes a desktop entry from its template: @<var>@ becomes the program's path
# as one Exec argument. Used at configure time and by the install step.
function(qm_write_desktop_entry template output var program)
  # A % is doubled. The path is quoted only when it holds a character that
  # desktop entries reserve: openers that split the line on spaces and take
  # its first word as the program (xdg-utils without a desktop) fail on quotes.
  string(REPLACE "%" "%%" arg "${program}")
  if(program MATCHES "[ \t\n\"'\\\\<>~|&;$*?#()`]")
    # Inside the quotes ", `, $ and \ take a backslash, itself doubled because
    # the file's string escapes are read first.
    string(REPLACE "\\" "\\\\\\\\" arg "${arg}")
    string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" arg "${arg}")
    set(arg "\"${arg}\"")
  endif()
  set(${var} "${arg}")
  file(READ "${template}" text)
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE "${output}" "${text}")
endfunction()

# The same as an install step: the entry names the program under the prefix
# given to the install and is written straight to
# PREFIX/<datadir>/applications, so that the install writes nothing into the
# build folder.
function(qm_install_desktop_entry template name var program_in_prefix)
  install(CODE "
    include(\"${QM_DESKTOP_ENTRY_CMAKE}\")
    set(entry \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${name}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${entry}\")
    qm_write_desktop_entry(\"${template}\" \"\$ENV{DESTDIR}\${entry}\" ${var}
      \"\${CMAKE_INSTALL_PREFIX}/${program_in_prefix}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")")
endfunction()
