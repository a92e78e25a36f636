# Shared by verdict_discover_tests and the script that adds the tests.

# `value` as a CMake bracket argument whose closing bracket it cannot contain.
function(_verdict_quote out value)
    set(level "=")
    while(value MATCHES "]${level}]")
        string(APPEND level "=")
    endwhile()
    set(${out} "[${level}[${value}]${level}]" PARENT_SCOPE)
endfunction()
