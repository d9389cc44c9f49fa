# Writes a C++ header that holds a text file as a string_view, so that a script kept in a file of
# its own (where its tools and tests read it) is compiled into the program unchanged:
#   cmake -DINPUT=file -DOUTPUT=header -DNAME=kName [-DPLACEHOLDER=WORD] -P embed_text.cmake
# With PLACEHOLDER the file must hold that word exactly once: the program fills it in.
file(READ "${INPUT}" text)
if(text MATCHES "\\)kovra_text\"")
  message(FATAL_ERROR "${INPUT} holds the raw string's end mark")
endif()
if(DEFINED PLACEHOLDER)
  string(REGEX MATCHALL "${PLACEHOLDER}" found "${text}")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${INPUT} names ${PLACEHOLDER} ${count} times, not once")
  endif()
endif()
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new" "#pragma once

// Written by the build from ${source}; do not edit.

#include <string_view>

inline constexpr std::string_view ${NAME} = R\"kovra_text(${text})kovra_text\";
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
