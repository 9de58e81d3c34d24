# Warning and sanitizer settings as interface targets that every Vortixa target links.
add_library(vortixa_warnings INTERFACE)
target_compile_options(vortixa_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor)
if(VORTIXA_WERROR)
  target_compile_options(vortixa_warnings INTERFACE -Werror)
endif()

add_library(vortixa_sanitizers INTERFACE)
if(VORTIXA_SANITIZE)
  target_compile_options(vortixa_sanitizers INTERFACE -fsanitize=${VORTIXA_SANITIZE} -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  target_link_options(vortixa_sanitizers INTERFACE -fsanitize=${VORTIXA_SANITIZE})
  # Line tables are all a sanitizer's report needs (functions, files and lines, inlined frames included); full
  # debug information took a quarter to a third of these builds' compile time.
  target_compile_options(vortixa_sanitizers INTERFACE -g1)
  # GCC's maybe-uninitialized analysis misreads ThreadSanitizer's instrumented code at -O2 (for example the
  # destructor of an empty std::optional<std::string>); the other builds keep the warning.
  if(VORTIXA_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(vortixa_sanitizers INTERFACE -Wno-maybe-uninitialized)
  endif()
endif()
if(VORTIXA_FUZZ)
  # Instrument the library code for coverage; the fuzz targets add the libFuzzer main themselves.
  target_compile_options(vortixa_sanitizers INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer)
  target_link_options(vortixa_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
