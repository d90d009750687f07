/*
 * Gives engine tests an application that records its starts in TestApplication and counts its
 * paints, and a function table filled from the engine linked into the test.
 */
#include "windows_host/linux/testing/test_application.h"

#include "app/app_entry.h"

#include <QPainter>

namespace velmora::host::testing {

void TestRootWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x1e, 0x88, 0xe5));
    ++paints;
}

const VelmoraEngineApi& linkedEngineApi() {
    // Filled once, on first use. For each listed name the macro sets the field of that name to the
    // function with the velmora_ prefix.
    static const VelmoraEngineApi api = [] {
        VelmoraEngineApi table{};
#define VELMORA_LINK(name) table.name = &velmora_##name;
        VELMORA_ENGINE_FUNCTIONS(VELMORA_LINK)
#undef VELMORA_LINK
        return table;
    }();
    return api;
}

} // namespace velmora::host::testing

namespace velmora {

QWidget* startApplication(const QStringList& entrypointArguments) {
    using host::testing::TestApplication;
    ++TestApplication::starts;
    TestApplication::lastArguments = entrypointArguments;
    // Works for one start only; that start is still counted and its arguments kept.
    if (TestApplication::failNextStart) {
        TestApplication::failNextStart = false;
        return nullptr;
    }
    auto* root = new host::testing::TestRootWidget();
    // A QPointer, so it turns null when the widget is deleted.
    TestApplication::root = root;
    return root;
}

} // namespace velmora
