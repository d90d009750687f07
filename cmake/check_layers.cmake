# cmake -DROOT=<source tree> -DWIDGETS_DIR=<Qt Widgets include folder> [-DROOT_IS_FIXTURE=ON]
#       [-DFEATURE_LINKS=<feature_links.txt>] -P check_layers.cmake
#
# The include rules of the layers, run as a test:
#  - nothing under platform/ includes the application (app/...);
#  - the feature graph rules below (with FEATURE_LINKS);
#  - the records (app/records/, shared with the server) include nothing else of the application
#    and no widgets;
#  - services, repositories, models and controllers of the application (any file under a
#    services/, repositories/, models/ or controllers/ folder below app/, tests and testing/
#    folders aside) include no widgets: no Qt Widgets header, no widget header of platform/ui,
#    nothing from a widgets/ or views/ folder. Controllers report through signals or an injected
#    notices interface, never a message bar of their own.
# Every broken rule is printed as "<file>:<line>: <include> (<rule>)"; the check fails if any is.
if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
    message(FATAL_ERROR "check_layers: ROOT must name the source tree")
endif()

set(widget_headers "")
if(WIDGETS_DIR AND IS_DIRECTORY "${WIDGETS_DIR}")
    file(GLOB names RELATIVE "${WIDGETS_DIR}" "${WIDGETS_DIR}/Q*")
    foreach(name ${names})
        if(NOT name MATCHES "\\.h$")
            list(APPEND widget_headers "${name}")
        endif()
    endforeach()
endif()
list(APPEND widget_headers QtWidgets)
set(platform_widget_headers busy_overlay dialogs layout_items message_bar navigator navigator_host)

# Crossings that stand until their code moves: "<file>|<include>" entries, kept as short as
# possible. A listed crossing that is gone fails the check too, so the list cannot go stale.
set(allowed_crossings
    "app/features/activity_log/controllers/activity_log_controller.cpp|\"app/core/widgets/date_time_picker.h\""
    "app/features/authentication/controllers/login_controller.h|\"app/core/widgets/editable_text_field.h\""
    "app/features/kitchen/controllers/kitchen_orders_controller.cpp|\"platform/ui/message_bar.h\""
    "app/features/kitchen/controllers/kitchen_serve_report.cpp|\"platform/ui/message_bar.h\""
    "app/features/orders/controllers/open_orders_refresh.cpp|\"platform/ui/message_bar.h\""
    "app/features/tables/controllers/table_dashboard_controller.cpp|\"platform/ui/message_bar.h\""
    "app/features/ordering/services/ordering_billing_hooks.cpp|\"platform/ui/dialogs.h\""
    "app/features/ordering/services/round_hand_off.cpp|\"platform/ui/message_bar.h\""
    "app/features/transactions/services/food_bill_pdf_service.cpp|\"app/core/widgets/app_messenger.h\""
    "app/features/transactions/services/food_bill_pdf_service.cpp|\"app/core/widgets/whatsapp_share_phone_dialog.h\""
    "app/features/transactions/services/food_bill_pdf_service.cpp|\"app/features/transactions/views/table_billing_sheet.h\""
    "app/features/stock/views/stock_management_page.cpp|\"app/features/settings/widgets/live_list_body.h\""
    "app/features/tables/views/add_table_page.cpp|\"app/features/menu_setup/widgets/setup_icons.h\""
    "app/features/tables/views/add_table_page.cpp|\"app/features/menu_setup/widgets/setup_page_layout.h\""
    "app/features/tables/views/add_table_page.cpp|\"app/features/menu_setup/widgets/setup_page_style.h\"")
set(allowed_seen "")

set(violations "")

function(scan_includes file out_var)
    file(STRINGS "${file}" lines)
    set(result "")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"][^>\"]+[>\"])")
            list(APPEND result "${number}|${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE platform_files "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp")
foreach(file ${platform_files})
    scan_includes("${file}" includes)
    foreach(entry IN LISTS includes)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 line)
        list(GET parts 1 include)
        if(include MATCHES "^\"app/")
            file(RELATIVE_PATH rel "${ROOT}" "${file}")
            list(APPEND violations "${rel}:${line}: ${include} (platform/ includes no app/)")
        endif()
    endforeach()
endforeach()

file(GLOB_RECURSE record_files "${ROOT}/app/records/*.h" "${ROOT}/app/records/*.cpp")
foreach(file ${record_files})
    scan_includes("${file}" includes)
    foreach(entry IN LISTS includes)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 line)
        list(GET parts 1 include)
        set(bad FALSE)
        if(include MATCHES "^\"app/" AND NOT include MATCHES "^\"app/records/")
            set(bad TRUE)
        elseif(include MATCHES "^\"platform/ui/")
            set(bad TRUE)
        elseif(include MATCHES "^<(Qt[A-Za-z]+/)?([A-Za-z]+)>$")
            if(CMAKE_MATCH_1 STREQUAL "QtWidgets/" OR CMAKE_MATCH_1 STREQUAL "QtGui/")
                set(bad TRUE)
            else()
                list(FIND widget_headers "${CMAKE_MATCH_2}" at)
                if(at GREATER -1)
                    set(bad TRUE)
                endif()
            endif()
        endif()
        if(bad)
            file(RELATIVE_PATH rel "${ROOT}" "${file}")
            list(APPEND violations
                 "${rel}:${line}: ${include} (app/records/ includes only itself, platform/ and Qt Core)")
        endif()
    endforeach()
endforeach()

file(GLOB_RECURSE app_files "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")
foreach(file ${app_files})
    file(RELATIVE_PATH rel "${ROOT}" "${file}")
    if(NOT rel MATCHES "/(services|repositories|models|controllers)/" OR rel MATCHES "_test\\.cpp$"
       OR rel MATCHES "/testing/")
        continue()
    endif()
    scan_includes("${file}" includes)
    foreach(entry IN LISTS includes)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 line)
        list(GET parts 1 include)
        set(bad FALSE)
        if(include MATCHES "^\"app/.*/(widgets|views)/")
            set(bad TRUE)
        elseif(include MATCHES "^\"platform/ui/([a-z_]+)\\.h\"$")
            list(FIND platform_widget_headers "${CMAKE_MATCH_1}" at)
            if(at GREATER -1)
                set(bad TRUE)
            endif()
        elseif(include MATCHES "^<(Qt[A-Za-z]+/)?([A-Za-z]+)>$")
            set(name "${CMAKE_MATCH_2}")
            if(CMAKE_MATCH_1 STREQUAL "QtWidgets/")
                set(bad TRUE)
            else()
                list(FIND widget_headers "${name}" at)
                if(at GREATER -1)
                    set(bad TRUE)
                endif()
            endif()
        endif()
        if(bad)
            list(FIND allowed_crossings "${rel}|${include}" allowed_at)
            if(allowed_at GREATER -1)
                list(APPEND allowed_seen "${rel}|${include}")
                set(bad FALSE)
            endif()
        endif()
        if(bad)
            list(APPEND violations
                 "${rel}:${line}: ${include} (services, repositories, models and controllers include no widgets)")
        endif()
    endforeach()
endforeach()

# The feature graph (FEATURE_LINKS: one "velmora_feature_<name>:<its direct link libraries,
# comma-separated>" per line, written at configure time):
#  - no feature links itself through others (no feature sits below one it calls);
#  - `orders` sits below the features that show open orders: it links no feature that links
#    another;
#  - a feature's library code includes only the features it links directly;
#  - no feature includes another feature's views/ or widgets/, but for the order line rows of
#    `orders` that both boards draw (tests, which drive the screens they integrate with, aside).
if(FEATURE_LINKS)
    if(NOT EXISTS "${FEATURE_LINKS}")
        message(FATAL_ERROR "check_layers: FEATURE_LINKS names no file: ${FEATURE_LINKS}")
    endif()
    file(STRINGS "${FEATURE_LINKS}" link_lines)
    set(features "")
    foreach(line IN LISTS link_lines)
        if(NOT line MATCHES "^velmora_feature_([a-z_]+):(.*)$")
            continue()
        endif()
        set(name "${CMAKE_MATCH_1}")
        string(REPLACE "," ";" libs "${CMAKE_MATCH_2}")
        set(direct "")
        foreach(lib IN LISTS libs)
            if(lib MATCHES "^velmora_feature_([a-z_]+)$")
                list(APPEND direct "${CMAKE_MATCH_1}")
            endif()
        endforeach()
        list(APPEND features "${name}")
        set(links_${name} "${direct}")
    endforeach()

    foreach(name IN LISTS features)
        set(reach "${links_${name}}")
        set(grew TRUE)
        while(grew)
            set(grew FALSE)
            foreach(r IN LISTS reach)
                foreach(next IN LISTS links_${r})
                    list(FIND reach "${next}" at)
                    if(at EQUAL -1)
                        list(APPEND reach "${next}")
                        set(grew TRUE)
                    endif()
                endforeach()
            endforeach()
        endwhile()
        list(FIND reach "${name}" at)
        if(at GREATER -1)
            list(APPEND violations
                 "velmora_feature_${name}: links itself through the features it links (a cycle)")
        endif()
    endforeach()

    foreach(lib IN LISTS links_orders)
        if(links_${lib})
            list(APPEND violations
                 "velmora_feature_orders: links velmora_feature_${lib}, which links other features")
        endif()
    endforeach()

    foreach(file ${app_files})
        file(RELATIVE_PATH rel "${ROOT}" "${file}")
        if(NOT rel MATCHES "^app/features/([a-z_]+)/")
            continue()
        endif()
        set(owner "${CMAKE_MATCH_1}")
        if(rel MATCHES "_test\\.cpp$" OR rel MATCHES "/testing/")
            continue()
        endif()
        scan_includes("${file}" includes)
        foreach(entry IN LISTS includes)
            string(REPLACE "|" ";" parts "${entry}")
            list(GET parts 0 line)
            list(GET parts 1 include)
            if(NOT include MATCHES "^\"app/features/([a-z_]+)/([a-z_]+)/")
                continue()
            endif()
            set(other "${CMAKE_MATCH_1}")
            set(folder "${CMAKE_MATCH_2}")
            if(other STREQUAL owner)
                continue()
            endif()
            list(FIND links_${owner} "${other}" at)
            if(at EQUAL -1)
                list(APPEND violations
                     "${rel}:${line}: ${include} (a feature includes only the features it links)")
            elseif(folder MATCHES "^(views|widgets)$"
                   AND NOT (other STREQUAL "orders" AND folder STREQUAL "widgets"))
                list(FIND allowed_crossings "${rel}|${include}" allowed_at)
                if(allowed_at GREATER -1)
                    list(APPEND allowed_seen "${rel}|${include}")
                    continue()
                endif()
                list(APPEND violations
                     "${rel}:${line}: ${include} (no feature includes another feature's views or widgets)")
            endif()
        endforeach()
    endforeach()
endif()

if(NOT ROOT_IS_FIXTURE)
    foreach(entry IN LISTS allowed_crossings)
        list(FIND allowed_seen "${entry}" seen_at)
        if(seen_at EQUAL -1)
            list(APPEND violations "${entry}: no longer crosses; remove it from allowed_crossings")
        endif()
    endforeach()
endif()

if(violations)
    list(LENGTH violations count)
    foreach(v IN LISTS violations)
        message("${v}")
    endforeach()
    message(FATAL_ERROR "check_layers: ${count} include(s) cross a layer")
endif()
message("check_layers: every include keeps to its layer")
