/*
 * Drives real sheets through the root navigator in an 800 by 600 host and checks their geometry,
 * closing, results and dragging. The fixture's open() starts a coroutine that awaits the sheet's
 * result, then waits until the panel has finished rising, so tests measure a panel at rest.
 * Expected pixel heights are shares of the 600 high window. The navigator is shared by the
 * process, so the fixture clears it around each test and lets the coroutine end before its fields
 * go away.
 */
#include "platform/ui/bottom_sheet.h"

#include "platform/testing/test_support.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QAbstractButton>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <memory>

namespace velmora::ui {
namespace {

using velmora::testing::waitUntil;

// A column of rows, as a filter sheet has; the last is a button.
QWidget* rows(int count, QLineEdit** field = nullptr) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    for (int i = 0; i < count; ++i) {
        auto* row = new QLabel(QStringLiteral("Row %1").arg(i + 1), content);
        // Fixes the scale of the content: 30 rows need at least 1200 pixels and must scroll, while
        // two rows stay far below the window's height.
        row->setMinimumHeight(40);
        layout->addWidget(row);
    }
    auto* edit = new QLineEdit(content);
    layout->addWidget(edit);
    if (field) {
        *field = edit;
    }
    auto* apply = new QPushButton(QStringLiteral("Apply"), content);
    apply->setObjectName(QStringLiteral("applyButton"));
    layout->addWidget(apply);
    return content;
}

class BottomSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Navigator::root().clear();
        m_host = std::make_unique<NavigatorHost>();
        m_host->resize(800, 600);
        m_host->show();
        // The page underneath, to which the tests return when a sheet closes.
        Navigator::root().push({QStringLiteral("home"), [] { return new QWidget; }});
    }
    void TearDown() override {
        // Clearing comes first, because a sheet still open would otherwise leave its coroutine
        // waiting and finishTask() would time out.
        Navigator::root().clear();
        finishTask();
        m_host.reset();
    }

    // A sheet that left resumes its task on the next pass: let it end.
    void finishTask() {
        if (m_task) {
            // The coroutine writes to this fixture's fields, so it has to end before they are
            // reset or destroyed.
            EXPECT_TRUE(waitUntil([this] { return m_done; }));
            m_task.reset();
        }
    }

    // Opens a sheet; the task's result lands in m_result.
    BottomSheet* open(BottomSheetOptions options, QWidget* content) {
        // Must precede the reset of m_done; a previous task ending later would mark the new sheet
        // as done.
        finishTask();
        m_done = false;
        m_result = {};
        // The lambda captures nothing and takes parameters instead. Parameters are copied into the
        // coroutine's frame, whereas captures would die with the lambda object when open()
        // returns.
        auto task = [](BottomSheetTest* self, BottomSheetOptions o,
                       QWidget* c) -> QCoro::Task<void> {
            self->m_result =
                co_await showBottomSheet([c](BottomSheet* sheet) { sheet->setContent(c); }, o);
            self->m_done = true;
        };
        // The task starts at once and runs to its first suspension, so the sheet can be looked up
        // on the next line.
        m_task.emplace(task(this, std::move(options), content));
        auto* sheet = qobject_cast<BottomSheet*>(Navigator::root().currentWidget());
        EXPECT_NE(sheet, nullptr);
        if (sheet) {
            EXPECT_TRUE(waitUntil([sheet] {
                return sheet->panel()->geometry() == sheet->panelRect();
            })) << "the sheet rises to its place";
        }
        return sheet;
    }

    std::unique_ptr<NavigatorHost> m_host;
    std::optional<QCoro::Task<void>> m_task;
    bool m_done = false;
    QVariant m_result;
};

TEST_F(BottomSheetTest, RisesToTheBottomEdgeAndScrollsContentTallerThanTheWindow) {
    BottomSheet* sheet = open({}, rows(30));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->content()->findChildren<QLabel*>().size(), 30);
    const QRect panel = sheet->panel()->geometry();
    // The page above the sheet is dimmed.
    const QImage picture = m_host->grab().toImage();
    // White under the sheet's dimming comes out near 117 of 255, so 160 leaves room for other page
    // colours.
    EXPECT_LT(QColor(picture.pixel(10, 10)).lightness(), 160);
    EXPECT_EQ(panel.bottom(), sheet->rect().bottom());
    EXPECT_LE(panel.height(), 540) << "at most 90 % of the window";
    EXPECT_EQ(panel.width(), 640);
    EXPECT_EQ(panel.center().x(), sheet->rect().center().x());

    // The last row (the button) is reachable by scrolling, not cut off.
    auto* apply = sheet->findChild<QPushButton*>(QStringLiteral("applyButton"));
    ASSERT_TRUE(apply);
    QScrollBar* bar = sheet->scrollArea()->verticalScrollBar();
    // A maximum above zero means that the content is taller than the viewport.
    EXPECT_GT(bar->maximum(), 0);
    sheet->scrollArea()->ensureWidgetVisible(apply);
    // Expressed in viewport coordinates, so the containment check tells whether the whole button
    // is visible after scrolling.
    const QRect shown =
        QRect(apply->mapTo(sheet->scrollArea()->viewport(), QPoint(0, 0)), apply->size());
    EXPECT_TRUE(sheet->scrollArea()->viewport()->rect().contains(shown));
}

TEST_F(BottomSheetTest, ShortContentTakesOnlyTheHeightItNeeds) {
    BottomSheet* sheet = open({}, rows(2));
    ASSERT_TRUE(sheet);
    EXPECT_LT(sheet->panel()->height(), 300);
    // Nothing to scroll shows that the panel took the full height its content asked for.
    EXPECT_EQ(sheet->scrollArea()->verticalScrollBar()->maximum(), 0);
    Navigator::root().back();

    BottomSheetOptions tall;
    tall.minHeightFraction = 0.45;
    sheet = open(tall, rows(2));
    ASSERT_TRUE(sheet);
    // 45 % of 600, more than this content needs by itself.
    EXPECT_EQ(sheet->panel()->height(), 270);
}

TEST_F(BottomSheetTest, EscapeCloseButtonAndTapOutsideCloseItWhereAllowed) {
    struct Case {
        const char* name;
        bool dismissOnTapOutside;
        bool closeOnEscape;
        std::function<void(BottomSheet*, QLineEdit*)> act;
        bool closes;
    };
    // The key goes to the field, which has no use for Escape, and travels up through its parents
    // to the sheet.
    const auto escapeInField = [](BottomSheet*, QLineEdit* field) {
        QTest::keyClick(field, Qt::Key_Escape);
    };
    // The panel is 640 wide and centred in 800, so it starts at x 80 and this point lies outside
    // it.
    const auto tapAbove = [](BottomSheet* sheet, QLineEdit*) {
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
    };
    const auto closeButton = [](BottomSheet* sheet, QLineEdit*) {
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    };
    // Sent to the sheet itself rather than to a child, so it is the sheet's own inside-or-outside
    // check that must hold it back.
    const auto tapInside = [](BottomSheet* sheet, QLineEdit*) {
        QTest::mouseClick(sheet, Qt::LeftButton, {}, sheet->panel()->geometry().center());
    };
    // The close button case turns both options off, showing that the button works regardless of
    // them.
    const std::vector<Case> cases = {
        {"escape in a field", true, true, escapeInField, true},
        {"escape not allowed", true, false, escapeInField, false},
        {"tap outside", true, true, tapAbove, true},
        {"tap outside not allowed", false, true, tapAbove, false},
        {"close button", false, false, closeButton, true},
        {"tap on the panel", true, true, tapInside, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BottomSheetOptions options;
        options.title = QStringLiteral("Filter");
        options.dismissOnTapOutside = c.dismissOnTapOutside;
        options.closeOnEscape = c.closeOnEscape;
        QLineEdit* field = nullptr;
        BottomSheet* sheet = open(options, rows(3, &field));
        ASSERT_TRUE(sheet);
        field->setFocus();
        c.act(sheet, field);
        // The wait doubles as the check: up to two seconds for a sheet that should close, and a
        // brief 100 ms to see that another one stays open.
        EXPECT_EQ(waitUntil([this] { return m_done; }, c.closes ? 2000 : 100), c.closes);
        // Holds in both outcomes: a dismissed sheet gives an empty result, and an open one has not
        // given any yet.
        EXPECT_FALSE(m_result.isValid());
        // Removes a sheet that stayed open so that the next case starts from the home page.
        Navigator::root().popUntil([](RouteId, const QString& name) { return name == "home"; });
        ASSERT_TRUE(waitUntil([this] { return m_done; }));
    }
}

TEST_F(BottomSheetTest, FinishFromTheContentGivesTheResultAndHeaderAndFooterStayInView) {
    auto* content = rows(30);
    BottomSheet* sheet = open({}, content);
    ASSERT_TRUE(sheet);
    // Header and footer are added after the sheet is on screen, so the panel has to adapt while
    // visible.
    auto* done = new QPushButton(QStringLiteral("Done"));
    sheet->setFooter(done);
    auto* summary = new QLabel(QStringLiteral("3 selected"));
    sheet->setHeader(summary);
    ASSERT_TRUE(waitUntil([sheet] { return sheet->panel()->geometry() == sheet->panelRect(); }));
    const QRect footer(done->mapTo(sheet, QPoint(0, 0)), done->size());
    EXPECT_TRUE(sheet->panel()->geometry().contains(footer)) << "the footer is not scrolled away";
    EXPECT_LT(summary->mapTo(sheet, QPoint(0, 0)).y(),
              sheet->scrollArea()->mapTo(sheet, QPoint(0, 0)).y());
    // The button sits several parents below the sheet, inside the scroll area's viewport.
    EXPECT_EQ(BottomSheet::of(content->findChild<QPushButton*>()), sheet);

    // The handler finds its sheet through the button's parents, as content code without a pointer
    // to the sheet would.
    QObject::connect(done, &QPushButton::clicked, done,
                     [done] { BottomSheet::of(done)->finish(QStringLiteral("saved")); });
    QTest::mouseClick(done, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return m_done; }));
    EXPECT_EQ(m_result.toString(), QStringLiteral("saved"));
    EXPECT_EQ(Navigator::root().currentRouteName(), QStringLiteral("home"));
}

// Drags from a point on the sheet (the press lands on whatever widget is there) by dy.
void drag(BottomSheet* sheet, QPoint from, std::initializer_list<int> dys) {
    // Events are sent to the sheet itself, in its coordinates. Each offset counts from the
    // starting point, not from the previous move, so {-20, -60} ends 60 above the start. The list
    // must not be empty, as the release uses its last entry.
    QTest::mousePress(sheet, Qt::LeftButton, {}, from);
    for (int dy : dys) {
        QTest::mouseMove(sheet, from + QPoint(0, dy));
    }
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, from + QPoint(0, *std::prev(dys.end())));
}

// In a 600 high window these shares mean a least height of 270, an opening height of 432 and a
// greatest height of 552.
BottomSheetOptions draggableOptions() {
    BottomSheetOptions options;
    options.title = QStringLiteral("Filter tables");
    options.draggable = true;
    options.minHeightFraction = 0.45;
    options.maxHeightFraction = 0.92;
    options.initialHeightFraction = 0.72;
    return options;
}

QPoint titleCentre(BottomSheet* sheet) {
    auto* title = sheet->findChild<QLabel*>(QStringLiteral("sheetTitle"));
    return title ? title->mapTo(sheet, title->rect().center()) : QPoint();
}

TEST_F(BottomSheetTest, DraggedByItsHeadingBetweenItsBoundsAndKeepsTheHeightItIsLetGoAt) {
    BottomSheet* sheet = open(draggableOptions(), rows(2));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->panel()->height(), 432) << "opens at 72 % even with short content";

    // Up by 100: the panel follows the pointer; far up or far down it stops at its bounds.
    QTest::mousePress(sheet, Qt::LeftButton, {}, titleCentre(sheet));
    // The press alone moves nothing, so the title is still where it was pressed.
    const QPoint from = titleCentre(sheet);
    QTest::mouseMove(sheet, from + QPoint(0, -100));
    EXPECT_EQ(sheet->panel()->height(), 532);
    EXPECT_EQ(sheet->panel()->geometry().bottom(), sheet->rect().bottom());
    QTest::mouseMove(sheet, from + QPoint(0, -400));
    EXPECT_EQ(sheet->panel()->height(), 552) << "92 % of 600";
    QTest::mouseMove(sheet, from + QPoint(0, 500));
    EXPECT_EQ(sheet->panel()->height(), 270) << "45 % of 600";
    // The height follows from the pointer's distance to the press, not from the clamped steps
    // before: 432 less 32 gives 400.
    QTest::mouseMove(sheet, from + QPoint(0, 32));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, from + QPoint(0, 32));
    EXPECT_EQ(sheet->panel()->height(), 400);
    EXPECT_FALSE(m_done) << "dragging down does not close the sheet";

    // Let go, it stays: a later move without a button, or a resized window, keeps its share.
    QTest::mouseMove(sheet, from + QPoint(0, -200));
    EXPECT_EQ(sheet->panel()->height(), 400);
    m_host->resize(800, 450);
    // The panel kept 400 of 600, two thirds, which is 300 of the new 450.
    EXPECT_TRUE(waitUntil([sheet] { return sheet->panel()->height() == 300; }));

    // The drag handle above the heading grabs the panel too.
    auto* handle = sheet->findChild<QFrame*>(QStringLiteral("sheetHandle"));
    ASSERT_TRUE(handle);
    drag(sheet, handle->mapTo(sheet, handle->rect().center()), {-20, -60});
    // Dragging up by 60 adds to the 300 the panel had; the bounds at this window height are 202
    // and 414.
    EXPECT_EQ(sheet->panel()->height(), 360);
}

TEST_F(BottomSheetTest, APressOnTheContentOrOnASheetThatIsNotDraggableMovesNothing) {
    struct Case {
        const char* name;
        bool draggable;
        bool onContent;
    };
    for (const Case& c :
         {Case{"not draggable", false, false}, Case{"press on a content row", true, true}}) {
        SCOPED_TRACE(c.name);
        BottomSheetOptions options = draggableOptions();
        options.draggable = c.draggable;
        BottomSheet* sheet = open(options, rows(30));
        ASSERT_TRUE(sheet);
        const int before = sheet->panel()->height();
        auto* row = sheet->content()->findChild<QLabel*>();
        ASSERT_TRUE(row);
        // Each case removes one condition for a drag: a title on a sheet that is not draggable, or
        // a row that lies below the scroll area's top on one that is.
        const QPoint at =
            c.onContent ? row->mapTo(sheet, row->rect().center()) : titleCentre(sheet);
        drag(sheet, at, {-50, -120});
        EXPECT_EQ(sheet->panel()->height(), before);
        // Both presses fall inside the panel, so they must not count as a tap outside either.
        EXPECT_FALSE(m_done);
        Navigator::root().back();
        ASSERT_TRUE(waitUntil([this] { return m_done; }));
    }
}

TEST_F(BottomSheetTest, AMessageShownOverTheSheetStandsAboveItsPanel) {
    BottomSheet* sheet = open({}, rows(3));
    ASSERT_TRUE(sheet);
    MessageBarOptions options;
    options.message = QStringLiteral("ImageKit is not configured.");
    // Long enough that the message cannot expire before its position is checked.
    options.durationMs = 60'000;
    ASSERT_TRUE(MessageBar::show(options));
    EXPECT_LT(MessageBar::current()->geometry().bottom(), sheet->panel()->geometry().top());
    // Takes the long-lived message away so that it does not reach later tests.
    MessageBar::cancelAll();
}

} // namespace
} // namespace velmora::ui
