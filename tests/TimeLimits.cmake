# Included by ctest as it lists the tests, never by the build. Each test named here gets its time
# limit from what a process start costs on this machine, which scripts/test measures per
# architecture (QUORVEX_START_MS_X64, QUORVEX_START_MS_X86): the test's own seconds of work plus,
# for each process it starts (itself included), ten times that cost, the rule of
# tests/support/StartCost.h. Run without the measurement (ctest by hand), the slowest start seen
# is assumed.
function(quorvex_time_limit test arch seconds starts)
    set(cost "$ENV{QUORVEX_START_MS_${arch}}")
    if(NOT cost MATCHES "^[0-9]+$")
        if(arch STREQUAL "X86")
            set(cost 120000)
        else()
            set(cost 5000)
        endif()
    endif()
    math(EXPR limit "${seconds} + ${starts} * 10 * ${cost} / 1000")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${limit} ${ARGN})
endfunction()
