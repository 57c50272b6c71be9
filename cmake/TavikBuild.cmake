# Compiler settings shared by every target of the project.

# Warnings and floating-point rules for one target.
function(tavik_target_defaults target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra
        # Results are fixed to the bit: a multiply followed by an add must
        # round twice, as written, never be fused into one instruction.
        -ffp-contract=off)
    if(TAVIK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Sources of one subsystem folder: every .cpp in it joins the library.
function(tavik_add_folder_sources)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    target_sources(tavik PRIVATE ${sources})
endfunction()

# Sanitizers apply to everything built in this project's folders, tests and
# the library alike, so that a fault found in a test points into our code.
macro(tavik_apply_sanitizers)
    if(TAVIK_SANITIZE AND TAVIK_THREAD_SANITIZER)
        message(FATAL_ERROR "TAVIK_SANITIZE and TAVIK_THREAD_SANITIZER exclude each other")
    endif()
    if(TAVIK_SANITIZE)
        # Stop at the first undefined behaviour instead of printing and going on,
        # so the test fails.
        # g++ leaves float-to-integer conversions out of range out of "undefined".
        add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                            -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined,float-cast-overflow)
    endif()
    if(TAVIK_THREAD_SANITIZER)
        add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
        add_link_options(-fsanitize=thread)
    endif()
endmacro()
