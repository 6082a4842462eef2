# Included by tests/window and by tests/windows, which builds the same Qt Test window suite for Windows.

# A program of the window suite: SOURCE built as TARGET, with moc, on the suite's support, the window library
# and Qt Test, and the libraries named after SOURCE.
function(tapsola_window_test target source)
    add_executable(${target} ${source})
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PRIVATE tapsola_window_test_support tapsola_window Qt6::Test tapsola_warnings ${ARGN})
endfunction()
