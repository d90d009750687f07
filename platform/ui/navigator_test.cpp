/*
 * Exercises the shared root navigator, mostly through a real host widget, to check page lifetime,
 * results, dialog answers, focus and placement. Navigation changes the stack at once, while widget
 * deletion and coroutine resumption are posted, so the tests check the stack directly and spin the
 * event loop for the rest. Coroutine lambdas store their answers in optionals, which lets a test
 * tell "not finished" from "finished with an empty result".
 */
#include "platform/ui/navigator.h"

#include "platform/testing/test_support.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/navigator_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

// The root navigator outlives each test, so routes left by one would change the depth and current
// route seen by the next.
class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override { Navigator::root().clear(); }
    void TearDown() override {
        Navigator::root().clear();
        // Lets posted deletions and resumptions run now instead of during the following test.
        velmora::testing::spinFor(5);
    }
};

// The host must be shown, because isVisible() is false for any child of a hidden window.
TEST_F(NavigatorTest, PushBackAndReplaceAllDisposePages) {
    NavigatorHost host;
    host.resize(400, 300);
    host.show();
    auto& nav = Navigator::root();
    QPointer<QWidget> first, second;
    nav.push({QStringLiteral("first"), [&] { return (first = new QWidget).data(); }});
    nav.push({QStringLiteral("second"), [&] { return (second = new QWidget).data(); }});
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(nav.currentRouteName(), QStringLiteral("second"));
    EXPECT_TRUE(second->isVisible());
    // Both pages still exist here; the host's page stack displays only the current one.
    EXPECT_FALSE(first->isVisible());

    // Created after the pushes and before back(), so the count covers this single removal.
    QSignalSpy removed(&nav, &Navigator::routeRemoved);
    EXPECT_TRUE(nav.back());
    EXPECT_EQ(removed.count(), 1);
    // The page below returns inside back() itself, before the event loop has had a chance to
    // delete the other one.
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(velmora::testing::waitUntil([&] { return second.isNull(); }, 1000))
        << "a page that left is destroyed";

    nav.replaceAll({QStringLiteral("login"), [] { return new QWidget; }});
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.currentRouteName(), QStringLiteral("login"));
    EXPECT_TRUE(velmora::testing::waitUntil([&] { return first.isNull(); }, 1000));
    // replaceAll() left a depth of 1, and maybeBack() needs at least 2.
    EXPECT_FALSE(nav.maybeBack()) << "the last route stays";
}

// Runs without a host, which shows that results travel through the route alone and need no visible
// widgets.
TEST_F(NavigatorTest, PushForResultGetsTheValueGivenToBack) {
    auto& nav = Navigator::root();
    nav.push({QStringLiteral("home"), [] { return new QWidget; }});
    std::optional<QVariant> result;
    auto waiter = [&]() -> QCoro::Task<void> {
        // Named before the wait: g++ 12 destroys temporaries of an awaited expression twice.
        RouteSpec spec{QStringLiteral("editor"), [] { return new QWidget; }};
        QCoro::Task<QVariant> pushed = nav.pushForResult(std::move(spec));
        result = co_await std::move(pushed);
    };
    // Runs the lambda up to its wait, so "editor" is already on top. The captures live in the
    // lambda object, not in the coroutine frame, so waiter has to outlive the task.
    auto task = waiter();
    EXPECT_EQ(nav.currentRouteName(), QStringLiteral("editor"));
    nav.back(QStringLiteral("saved"));
    // back() only posts the resumption, so the result is still unset until the loop runs.
    ASSERT_TRUE(velmora::testing::waitUntil([&] { return result.has_value(); }, 1000));
    EXPECT_EQ(result->toString(), QStringLiteral("saved"));

    // Leaving another way gives an empty result.
    result.reset();
    auto second = waiter();
    nav.replaceAll({QStringLiteral("login"), [] { return new QWidget; }});
    ASSERT_TRUE(velmora::testing::waitUntil([&] { return result.has_value(); }, 1000));
    // The outer optional is set because the coroutine finished; the QVariant inside is invalid
    // because replaceAll() passes no value.
    EXPECT_FALSE(result->isValid());
}

TEST_F(NavigatorTest, ConfirmDialogAnswersWithItsButtons) {
    NavigatorHost host;
    host.resize(600, 400);
    host.show();
    auto& nav = Navigator::root();
    nav.push({QStringLiteral("home"), [] { return new QWidget; }});

    // Each round ends with only "home" on the stack, so the second button starts from the same
    // state as the first.
    for (const auto& [button, expected] :
         {std::pair{"confirmButton", true}, std::pair{"cancelButton", false}}) {
        std::optional<bool> answer;
        auto ask = [&]() -> QCoro::Task<void> {
            ConfirmDialogOptions options{QStringLiteral("Delete?"), QStringLiteral("Sure?")};
            QCoro::Task<bool> asked = showConfirmDialog(std::move(options));
            answer = co_await std::move(asked);
        };
        auto task = ask();
        // Asserted rather than expected, since the next line dereferences the current widget.
        ASSERT_TRUE(nav.isDialogOpen());
        auto* widget = nav.currentWidget()->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
        // Also keeps ask and answer alive until the coroutine that refers to them has finished
        // with them.
        ASSERT_TRUE(velmora::testing::waitUntil([&] { return answer.has_value(); }, 1000));
        EXPECT_EQ(*answer, expected) << button;
        EXPECT_FALSE(nav.isDialogOpen());
        EXPECT_EQ(nav.currentRouteName(), QStringLiteral("home"));
    }
}

TEST_F(NavigatorTest, TextInputDialogValidatesBeforeClosing) {
    NavigatorHost host;
    host.resize(600, 400);
    host.show();
    auto& nav = Navigator::root();
    nav.push({QStringLiteral("home"), [] { return new QWidget; }});
    // The outer level tells whether the coroutine finished, the inner one is the dialog's own
    // answer, which may be absent.
    std::optional<std::optional<QString>> answer;
    TextInputDialogOptions options;
    options.title = QStringLiteral("Table name");
    // A non-empty return is the message that refuses the text; an empty string accepts it.
    options.validator = [](const QString& text) {
        return text.trimmed().isEmpty() ? QStringLiteral("Enter a name") : QString();
    };
    auto ask = [&]() -> QCoro::Task<void> { answer = co_await showTextInputDialog(options); };
    auto task = ask();
    auto* field = nav.currentWidget()->findChild<QLineEdit*>(QStringLiteral("inputField"));
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Return);
    // An answer would arrive through the event loop, so without this spin the next check would
    // pass even if the dialog had closed.
    velmora::testing::spinFor(10);
    EXPECT_FALSE(answer.has_value()) << "an empty name is refused";
    EXPECT_TRUE(nav.isDialogOpen());
    field->setText(QStringLiteral("Table 7"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(velmora::testing::waitUntil([&] { return answer.has_value(); }, 1000));
    // An absent inner answer becomes an empty string and fails the comparison instead of being
    // dereferenced.
    EXPECT_EQ(answer->value_or(QString()), QStringLiteral("Table 7"));
}

TEST_F(NavigatorTest, DialogFieldThatAskedForFocusHasIt) {
    // Keys typed into an open dialog reach the field its builder focused, not the card or the
    // page behind it.
    NavigatorHost host;
    host.resize(600, 400);
    host.show();
    auto& nav = Navigator::root();
    nav.push({QStringLiteral("home"), [] {
                  auto* page = new QWidget;
                  auto* behind = new QLineEdit(page);
                  behind->setObjectName(QStringLiteral("pageField"));
                  // Gives the page's field a claim to the focus first, so the test fails if
                  // opening the dialog leaves it there.
                  behind->setFocus();
                  return page;
              }});
    velmora::testing::spinFor(5);
    TextInputDialogOptions options;
    options.title = QStringLiteral("Order name");
    auto ask = [&]() -> QCoro::Task<void> { co_await showTextInputDialog(options); };
    auto task = ask();
    auto* field = nav.currentWidget()->findChild<QLineEdit*>(QStringLiteral("inputField"));
    ASSERT_NE(field, nullptr);
    // host.focusWidget() reports the descendant that last took the focus within the host, so the
    // check doesn't depend on the window being active.
    EXPECT_EQ(host.focusWidget(), field);
    nav.clear();
}

// The short label asks for far less than the card's 440 pixels. If placement used a hint of, say,
// 200, the left edge would land at 200 and the card would run to 640, past the 600-pixel host.
TEST_F(NavigatorTest, DialogCardNarrowerThanItsFixedWidthStaysCentred) {
    NavigatorHost host;
    host.resize(600, 400);
    host.show();
    auto& nav = Navigator::root();
    nav.push({QStringLiteral("home"), [] { return new QWidget; }});
    RouteSpec spec;
    spec.name = QStringLiteral("narrow");
    spec.kind = RouteKind::dialog;
    spec.build = [] {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->addWidget(new QLabel(QStringLiteral("Short")));
        return makeDialogCard(content, 440);
    };
    nav.push(std::move(spec));
    velmora::testing::spinFor(5);
    QWidget* card = nav.currentWidget();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->width(), 440);
    // Mapped to the host because the card's parent is the barrier. The expected left edge is (600
    // - 440) / 2 = 80.
    EXPECT_EQ(card->mapTo(&host, QPoint(0, 0)).x(), (600 - 440) / 2);
    // Clears while the host still exists, so it can detach the widgets before it is destroyed at
    // the end of the scope.
    nav.clear();
}

} // namespace
} // namespace velmora::ui
