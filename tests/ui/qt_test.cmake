include_guard(GLOBAL)
# vek_add_qt_test(name SOURCES ... LIBS ...): a test executable whose main sets the offscreen
# platform and a fixed locale before the application object exists.
function(vek_add_qt_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/ui/qt_test_main.cpp)
  target_link_libraries(${name} PRIVATE vek_test_support ${T_LIBS} Qt6::Widgets Qt6::Test GTest::gtest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C")
endfunction()
