/*
 * Tests preset choice and import with a scripted picker instead of a dialog. The fixture's answer
 * and call count stand for the user, and the import runs against the test environment's restaurant
 * r1. Signals are recorded because some states, such as running, are over by the time a task
 * returns.
 */
#include "app/features/menu_setup/controllers/menu_seeder_controller.h"

#include "app/core/testing/core_test_environment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using velmora::testing::runTask;

class MenuSeederControllerTest : public ::testing::Test {
protected:
    MenuSeederControllerTest() { env.session().selectedRestaurantId = QStringLiteral("r1"); }

    // The picker reads pickAnswer through the fixture when it is called, so a test can change the
    // answer after the controller exists.
    std::unique_ptr<MenuSeederController> controller(const QString& presetId) {
        return std::make_unique<MenuSeederController>(
            presetId, [this]() -> QCoro::Task<std::optional<QString>> {
                ++picks;
                co_return pickAnswer;
            });
    }

    velmora::testing::CoreTestEnvironment env;
    std::optional<QString> pickAnswer;
    int picks = 0;
};

TEST_F(MenuSeederControllerTest, WithoutAPresetThePickerChoosesOrTheScreenLeaves) {
    // The id matches no preset, so the controller starts without one.
    auto c = controller("nope");
    EXPECT_EQ(c->title(), "Menu Seeder");
    QSignalSpy leave(c.get(), &MenuSeederController::leaveRequested);
    runTask(c->pickMenuIfNeeded()); // cancelled
    EXPECT_EQ(leave.count(), 1);
    EXPECT_EQ(c->preset(), nullptr);

    pickAnswer = "brisolet";
    runTask(c->pickMenuIfNeeded());
    ASSERT_NE(c->preset(), nullptr);
    EXPECT_EQ(c->title(), "Import Brisolet Menu");
    runTask(c->pickMenuIfNeeded()); // a preset is chosen: not asked again
    // Three calls, but only two questions: the cancelled one and the one answered with brisolet.
    EXPECT_EQ(picks, 2);

    // "Change" to another preset; a cancelled change keeps the one chosen.
    pickAnswer = "brisoletFernhill";
    runTask(c->changePreset());
    EXPECT_EQ(c->title(), "Import Brisolet Restaurant Menu");
    pickAnswer.reset();
    runTask(c->changePreset());
    EXPECT_EQ(c->title(), "Import Brisolet Restaurant Menu");
    EXPECT_EQ(leave.count(), 1);
}

TEST_F(MenuSeederControllerTest, AnImportLogsAsItGoesAndAReimportStartsAfresh) {
    auto c = controller("brisoletFernhill");
    QSignalSpy logged(c.get(), &MenuSeederController::logged);
    QSignalSpy counters(c.get(), &MenuSeederController::countersChanged);
    // The flag is false both before and after the import, so it has to be sampled while changed()
    // is emitted.
    bool sawRunning = false;
    QObject::connect(c.get(), &MenuSeederController::changed,
                     [&] { sawRunning = sawRunning || c->running(); });
    EXPECT_EQ(c->status(), "Press the button to start.");

    runTask(c->seedMenu());
    EXPECT_TRUE(sawRunning);
    EXPECT_FALSE(c->running());
    EXPECT_TRUE(c->done());
    EXPECT_EQ(c->categoryCount(), 15);
    EXPECT_EQ(c->itemCount(), 106);
    EXPECT_GT(counters.count(), 0);
    // Holds for a first import, since each line is appended and signalled together.
    EXPECT_EQ(logged.count(), c->log().size());
    EXPECT_EQ(c->log().first(), "Deleting existing menu...");
    EXPECT_EQ(c->status(),
              "Done! 15 categories, 106 items imported from Brisolet Restaurant Menu.");

    const qsizetype first = c->log().size();
    runTask(c->seedMenu());
    // Without clearing the log, the second import would leave twice as many lines.
    EXPECT_EQ(c->log().size(), first);
    // The 15 categories are those that the first import wrote.
    EXPECT_EQ(c->log()[1], "Cleared 15 old categories.");

    // Another preset: nothing has run for it yet.
    c->choosePreset(presetMenuById("brisolet"));
    EXPECT_FALSE(c->done());
    EXPECT_TRUE(c->log().isEmpty());
    EXPECT_EQ(c->status(), "Press the button to start.");
}

} // namespace
} // namespace velmora
