# Interface targets that every library, test and tool links:
#   nv_warnings   - the warning set, warnings are errors
#   nv_sanitizers - the sanitizers named by NV_SANITIZERS
#   nv_options    - both of the above

add_library(nv_warnings INTERFACE)
target_compile_options(nv_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
  -Werror)

add_library(nv_sanitizers INTERFACE)
if(NV_SANITIZERS)
  list(JOIN NV_SANITIZERS "," nv_san_list)
  target_compile_options(nv_sanitizers INTERFACE
    -fsanitize=${nv_san_list} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(nv_sanitizers INTERFACE -fsanitize=${nv_san_list})
endif()

add_library(nv_options INTERFACE)
target_link_libraries(nv_options INTERFACE nv_warnings nv_sanitizers)

# Source positions in log lines and exceptions read "./folder/File.cpp", not
# the build machine's absolute path.
target_compile_options(nv_options INTERFACE
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/src/=./)
