# One INTERFACE target carries the language level, warnings and sanitizer flags for every target.
add_library(veldramor_options INTERFACE)
target_compile_features(veldramor_options INTERFACE cxx_std_20)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(veldramor_options INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor
        -Woverloaded-virtual)
endif()
if(VELDRAMOR_WERROR AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(veldramor_options INTERFACE -Werror)
endif()
if(VELDRAMOR_SANITIZE)
    target_compile_options(veldramor_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(veldramor_options INTERFACE -fsanitize=address,undefined)
endif()
if(VELDRAMOR_TSAN)
    target_compile_options(veldramor_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(veldramor_options INTERFACE -fsanitize=thread)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports false -Wrestrict overlaps inside std::string concatenation at -O3.
    target_compile_options(veldramor_options INTERFACE -Wno-restrict)
endif()
