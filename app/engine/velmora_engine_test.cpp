/*
 * Exercises the engine's C interface from creation to teardown, with a test application standing
 * in for the real one. Except where creation itself must fail, a test builds an engine from a
 * properties struct, hands it straight to a view controller and later destroys only that
 * controller, not the engine. The static members of TestApplication link the two sides: they bring
 * back the arguments and the root widget, and take in the order to fail the next start.
 */
#include "platform/engine/velmora_engine.h"

#include "app/engine/engine_state.h"
#include "platform/testing/test_support.h"
#include "windows_host/linux/testing/test_application.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using velmora::host::testing::TestApplication;

class VelmoraEngineTest : public ::testing::Test {
protected:
    // The module file is left empty because these tests need only an existing path; a path without
    // a file is what MissingModuleGivesNoEngine covers.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_module = m_dir.filePath(QStringLiteral("app.so")).toStdString();
        QFile module(QString::fromStdString(m_module));
        ASSERT_TRUE(module.open(QIODevice::WriteOnly));
        // The flag is static and so outlives a test; clearing it keeps one test's forced failure
        // from reaching the next.
        TestApplication::failNextStart = false;
    }

    // The properties borrow pointers to the argument vector and to m_module. The vector belongs to
    // this call, so its array must not be read once the engine has been created.
    VelmoraEngineRef createEngine(std::vector<const char*> arguments = {}) {
        VelmoraEngineProperties properties{};
        properties.assets_path = "assets";
        properties.icu_data_path = "icudtl.dat";
        properties.module_path = m_module.c_str();
        properties.entrypoint_argc = arguments.size();
        properties.entrypoint_argv = arguments.data();
        return velmora_engine_create(&properties);
    }

    QTemporaryDir m_dir;
    // Kept as a member because module_path points into its buffer.
    std::string m_module;
};

TEST_F(VelmoraEngineTest, MissingModuleGivesNoEngine) {
    VelmoraEngineProperties properties{};
    const std::string missing = m_dir.filePath(QStringLiteral("nothing.so")).toStdString();
    properties.module_path = missing.c_str();
    EXPECT_EQ(velmora_engine_create(&properties), nullptr);
    EXPECT_EQ(velmora_engine_create(nullptr), nullptr);
}

TEST_F(VelmoraEngineTest, ViewHoldsTheApplicationAndReportsItsFirstFrameWhileHidden) {
    VelmoraViewControllerRef controller =
        velmora_view_controller_create(640, 480, createEngine({"a", "b"}));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(TestApplication::lastArguments, (QStringList{"a", "b"}));
    VelmoraViewRef view = velmora_view_controller_get_view(controller);
    ASSERT_NE(view, nullptr);
    auto* widget = static_cast<QWidget*>(velmora_view_get_window(view));
    EXPECT_EQ(widget->size(), QSize(640, 480));
    EXPECT_EQ(TestApplication::root->parentWidget(), widget);

    // Counts callback runs through the opaque pointer; it must outlive the callback, which writes
    // to it from the event loop.
    int frames = 0;
    velmora_engine_set_next_frame_callback(
        velmora_view_controller_get_engine(controller),
        [](void* counter) { ++*static_cast<int*>(counter); }, &frames);
    velmora_view_controller_force_redraw(controller);
    EXPECT_EQ(frames, 0) << "frames are drawn by the event loop";
    ASSERT_TRUE(velmora::testing::waitUntil([&] { return frames == 1; }));
    EXPECT_FALSE(widget->isVisible());
    EXPECT_GE(TestApplication::root->paints, 1);

    // The callback runs once only.
    velmora_view_controller_force_redraw(controller);
    // Runs the event loop for a while so that a wrongly repeated callback would have time to raise
    // the count to 2.
    velmora::testing::spinFor(50);
    EXPECT_EQ(frames, 1);

    velmora_view_controller_destroy(controller);
    // Destroying the controller must also delete the application's root widget.
    EXPECT_TRUE(TestApplication::root.isNull());
}

// A failed start still yields a controller with its engine; only the view is null, so callers have
// to check the view separately.
TEST_F(VelmoraEngineTest, ApplicationWithoutRootWidgetGivesNoView) {
    TestApplication::failNextStart = true;
    VelmoraViewControllerRef controller = velmora_view_controller_create(10, 10, createEngine());
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(velmora_view_controller_get_engine(controller), nullptr);
    EXPECT_EQ(velmora_view_controller_get_view(controller), nullptr);
    velmora_view_controller_destroy(controller);
}

TEST_F(VelmoraEngineTest, ViewDeletedWithTheHostsWindowIsNotDeletedTwice) {
    VelmoraViewControllerRef controller = velmora_view_controller_create(10, 10, createEngine());
    auto* widget = static_cast<QWidget*>(
        velmora_view_get_window(velmora_view_controller_get_view(controller)));
    auto* window = new QWidget();
    // Reparenting hands the widget to the window, as Qt parents delete their children. The
    // controller must notice the deletion, report a null view and not delete the widget again when
    // destroyed.
    widget->setParent(window);
    delete window;
    EXPECT_EQ(velmora_view_controller_get_view(controller), nullptr);
    velmora_view_controller_destroy(controller);
}

TEST_F(VelmoraEngineTest, RegistrarsAreKeptPerPluginAndRegistrationsInOrder) {
    VelmoraViewControllerRef controller = velmora_view_controller_create(10, 10, createEngine());
    VelmoraEngineRef engine = velmora_view_controller_get_engine(controller);
    VelmoraPluginRegistrarRef printing = velmora_engine_get_plugin_registrar(engine, "printing");
    EXPECT_EQ(velmora_engine_get_plugin_registrar(engine, "printing"), printing);
    // The printing registrar was fetched first but audio registers first, so the expected list
    // shows that the order follows registration, not lookup.
    velmora_plugin_registrar_register_plugin(velmora_engine_get_plugin_registrar(engine, "audio"));
    velmora_plugin_registrar_register_plugin(printing);
    EXPECT_EQ(engine->registeredPlugins, (std::vector<std::string>{"audio", "printing"}));
    EXPECT_GE(velmora_get_dpi_for_monitor(nullptr), 96u);
    velmora_view_controller_destroy(controller);
}

} // namespace
