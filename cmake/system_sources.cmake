# Which sources of a layer a build takes: every .cpp below the layer's folder but the other system's
# (x_linux.cpp beside x_win32.cpp, the folders linux/ and win32/) and the tests' fakes (fake/).
# The names are matched below the checkout only, so that the folders it sits in ("/home/fake/…",
# "C:\win32\…") take nothing away.
#   kovra_system_sources(OUT ROOT DIR OTHER_SYSTEM [PATTERN]): OUT gets the absolute paths of
#   ROOT/DIR's sources (the files named as PATTERN, by default *.cpp) for the build whose other
#   system is OTHER_SYSTEM ("win32" or "linux").
function(kovra_system_sources out root dir other_system)
  set(pattern *.cpp)
  if(ARGC GREATER 4)
    set(pattern ${ARGV4})
  endif()
  # A source added or removed configures the build anew; a script (the filter's test) has no build.
  set(watch CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(watch)
  endif()
  file(GLOB_RECURSE found ${watch} RELATIVE ${root} ${root}/${dir}/${pattern})
  list(FILTER found EXCLUDE REGEX "(^|/)(${other_system}|fake)/|_${other_system}(_test)?\\.cpp$")
  list(TRANSFORM found PREPEND ${root}/)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
