# Benchmarks of the window; included from bench/CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

add_executable(bench_listing bench_listing.cpp)
target_link_libraries(bench_listing PRIVATE kartei_ui Qt6::Test)
kartei_warnings(bench_listing)

add_executable(start_kartei start_kartei.cpp)
target_link_libraries(start_kartei PRIVATE kartei_ui Qt6::Test)
add_executable(start_leer start_leer.cpp)
target_link_libraries(start_leer PRIVATE Qt6::Widgets Qt6::Test)
add_executable(bench_start bench_start.cpp)
target_link_libraries(bench_start PRIVATE Qt6::Core)
add_dependencies(bench_start start_kartei start_leer)
foreach(t start_kartei start_leer bench_start)
  kartei_warnings(${t})
endforeach()

if(BUILD_TESTING)
  add_test(NAME bench_start_kurz COMMAND bench_start 3)
  set_tests_properties(bench_start_kurz PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
