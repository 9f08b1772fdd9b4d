# Fails when a source of the program's own code (app/, lib/, framework/) includes a Qt
# header: Qt belongs to platform/ui alone.
#   cmake -DSTAMP=<file> -DFILES=<file;file...> -P no_qt_includes.cmake
set(qt_header "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z0-9]+|Qt[A-Za-z0-9]*/[^>\"]*|q[a-z0-9]+\\.h|qt6?/[^>\"]*)[>\"]")
set(found "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "${qt_header}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "  ${file}: ${line}\n")
  endforeach()
endforeach()
if(found)
  file(REMOVE "${STAMP}")
  message(FATAL_ERROR "Qt headers included outside platform/ui:\n${found}")
endif()
file(TOUCH "${STAMP}")
