# The context menu of this host's folder items. Kept apart from the namespace library so that
# either can be built without the other; it joins that library once both are in one tree.
add_library(vek_shell_menu STATIC ${CMAKE_CURRENT_LIST_DIR}/host_item_menu.cpp)
target_include_directories(vek_shell_menu PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vek_shell_menu PUBLIC vek_platform)
