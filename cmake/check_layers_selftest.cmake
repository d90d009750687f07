# cmake -DCHECK=<check_layers.cmake> -DFIXTURE=<tree> -DWIDGETS_DIR=<dir> -P check_layers_selftest.cmake
#
# Runs the layer check over a small tree that crosses every rule once and keeps to it elsewhere,
# and fails unless exactly the crossings are reported.
execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DROOT_IS_FIXTURE=ON -DWIDGETS_DIR=${WIDGETS_DIR}
            -DFEATURE_LINKS=${FIXTURE}/feature_links.txt -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "the layer check passed a tree that crosses its layers:\n${output}")
endif()
set(expected
    "platform/store/store_engine.h:3: \"app/core/services/restaurant_session.h\""
    "app/features/orders/services/order_service.h:3: \"app/features/orders/views/order_page.h\""
    "app/features/orders/services/order_service.h:4: \"platform/ui/message_bar.h\""
    "app/features/orders/services/order_service.h:7: <QLabel>"
    "app/features/orders/services/order_service.h:9: <QtWidgets/QDialog>"
    "app/features/board/controllers/board_controller.h:4: \"platform/ui/dialogs.h\""
    "app/features/board/controllers/board_controller.h:7: <QPushButton>"
    "app/records/order_record.h:3: \"app/core/models/order_name.h\""
    "app/records/order_record.h:6: <QtGui/QColor>"
    "velmora_feature_menu: links itself"
    "velmora_feature_till: links itself"
    "velmora_feature_orders: links velmora_feature_till, which links other features"
    "app/features/board/services/board_service.h:5: \"app/features/till/models/till_line.h\" (a feature includes only the features it links)"
    "app/features/board/views/board_page.h:3: \"app/features/menu/views/menu_page.h\" (no feature includes another feature's views or widgets)")
foreach(line IN LISTS expected)
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "not reported: ${line}\n${output}")
    endif()
endforeach()
foreach(fine "observable.h" "<QString>" "order_line.h" "order_page.h:3" "order_record.h:4"
             "menu_line.h" "order_row.h" "<QObject>" "board_controller.h:3" "board_page_test.cpp" "velmora_feature_board:")
    string(FIND "${output}" "${fine}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "reported an allowed include (${fine}):\n${output}")
    endif()
endforeach()
message("check_layers_selftest: every crossing reported, nothing else")
