/*
 * Runs the expense controllers and the page against a test store, then checks the stored
 * documents, the shown texts and the collected notices. The fixture signs in an owner and plays
 * the user's part: picker answers from the days queue, and sink collects notices. runTask drives a
 * coroutine to its result, while list changes arrive through a listener and have to be awaited
 * with waitUntil.
 */
#include "app/core/testing/core_test_environment.h"
#include "app/features/expenses/controllers/add_expense_controller.h"
#include "app/features/expenses/controllers/expenses_list_controller.h"
#include "app/features/expenses/views/expenses_page.h"
#include "platform/common/testing/manual_clock.h"

#include <QFrame>
#include <QLabel>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;

class ExpensesTest : public ::testing::Test {
protected:
    void SetUp() override {
        uid = env.addUser(QStringLiteral("owner@example.com"), QStringLiteral("Admin"));
        env.signIn(QStringLiteral("owner@example.com"));
    }
    // Answers every day picker with the next of `days`.
    ExpenseDayPicker picker() {
        // Ignores the offered bounds, so a test has to choose sensible days itself. An empty queue
        // answers with nothing, just like a dismissed picker.
        return [this](QDate, QDate, QDate) -> QCoro::Task<std::optional<QDate>> {
            std::optional<QDate> day;
            if (!days.isEmpty()) {
                day = days.takeFirst();
            }
            co_return day;
        };
    }
    NoticeSink sink() {
        return [this](const Notice& n) { notices.push_back(n); };
    }
    // Adds an expense through the real form. It overwrites the days queue and leaves a success
    // notice behind, so tests set their own days after calling it and must expect that extra
    // notice. It returns void because ASSERT_TRUE needs that; a failure ends only this helper, not
    // the calling test.
    void add(const QString& title, const QString& amount, QDate day) {
        days = {day};
        AddExpenseController form(picker(), sink());
        velmora::testing::runTask(form.pickDay());
        form.title = title;
        form.amount = amount;
        ASSERT_TRUE(velmora::testing::runTask(form.save()));
    }
    // Reads the collection directly instead of through the repository, so the tests see what was
    // really written.
    QList<docstore::DocumentSnapshot> stored() {
        return velmora::testing::runTask(
                   env.db().collection(QStringLiteral("restaurants/default/expenses")).get())
            .docs();
    }

    // Declared before env, so the clock is built first and destroyed last. The days picked in
    // these tests all lie before 20 March 2024.
    testing::ManualClock clock{QDateTime(QDate(2024, 3, 20), QTime(9, 15))};
    testing::CoreTestEnvironment env;
    QString uid;
    QList<QDate> days;
    std::vector<Notice> notices;
};

TEST_F(ExpensesTest, SavingStoresTrimmedFieldsAtNoonOfTheChosenDay) {
    days = {QDate(2024, 3, 3)};
    AddExpenseController form(picker(), sink());
    velmora::testing::runTask(form.pickDay());
    EXPECT_EQ(form.dayText(), QStringLiteral("03-03-2024"));
    form.title = QStringLiteral("  Vegetables ");
    form.amount = QStringLiteral(" 250.5 ");
    EXPECT_TRUE(velmora::testing::runTask(form.save()));
    const QList<docstore::DocumentSnapshot> docs = stored();
    ASSERT_EQ(docs.size(), 1);
    const Map data = docs[0].data();
    EXPECT_EQ(data.value("title").toString(), QStringLiteral("Vegetables"));
    EXPECT_TRUE(data.value("amount").isDouble());
    EXPECT_DOUBLE_EQ(data.value("amount").toDouble(), 250.5);
    // The type is checked as well as the text: an empty category has to be stored as a string, and
    // comparing texts alone might not tell it from an absent field.
    EXPECT_TRUE(data.value("category").isString());
    EXPECT_EQ(data.value("category").toString(), QString());
    EXPECT_EQ(data.value("note").toString(), QString());
    EXPECT_EQ(data.value("createdBy").toString(), uid);
    // The form hands over midnight of the chosen day, yet the stored time is noon.
    EXPECT_EQ(data.value("createdAt").toDateTime(), QDateTime(QDate(2024, 3, 3), QTime(12, 0)));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].message, QStringLiteral("Expense added successfully"));
}

TEST_F(ExpensesTest, AmountsAndTitlesAreChecked) {
    // Each row breaks one rule and expects the other field's message to stay empty. An amount of
    // blanks counts as missing, not as invalid, and "0" is the boundary that must still be
    // refused.
    const struct {
        const char* title;
        const char* amount;
        const char* titleError;
        const char* amountError;
    } cases[] = {
        {"", "10", "Title is required", ""},         {"Rent", "  ", "", "Amount is required"},
        {"Rent", "0", "", "Enter a valid amount"},   {"Rent", "-5", "", "Enter a valid amount"},
        {"Rent", "abc", "", "Enter a valid amount"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        // A fresh form for each row, so that no message carries over from the row before.
        AddExpenseController form(picker(), sink());
        form.title = QString::fromLatin1(c.title);
        form.amount = QString::fromLatin1(c.amount);
        EXPECT_FALSE(velmora::testing::runTask(form.save()));
        EXPECT_EQ(form.titleError(), QString::fromLatin1(c.titleError));
        EXPECT_EQ(form.amountError(), QString::fromLatin1(c.amountError));
    }
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ExpensesTest, TheListSumsInWholeRupeesAndFiltersByDay) {
    // The delete question is left empty because nothing is deleted here; calling an empty
    // std::function would throw.
    ExpensesListController list(picker(), {}, sink());
    list.start();
    ASSERT_TRUE(velmora::testing::waitUntil(
        [&] { return list.state() == ExpensesListController::State::ready; }));
    EXPECT_EQ(list.emptyTitle(), QStringLiteral("No expenses yet"));

    add(QStringLiteral("Vegetables"), QStringLiteral("250.5"), QDate(2024, 3, 3));
    ASSERT_TRUE(velmora::testing::waitUntil([&] { return list.expenses().size() == 1; }));
    EXPECT_EQ(list.totalText(), QString::fromUtf8("₹251"));
    EXPECT_EQ(list.recordCountText(), QStringLiteral("1 record"));
    add(QStringLiteral("Tea"), QStringLiteral("0.5"), QDate(2024, 3, 4));
    ASSERT_TRUE(velmora::testing::waitUntil([&] { return list.expenses().size() == 2; }));
    // Tea alone rounds up to one rupee but adds only its exact 0.5 to the sum, so the total below
    // stays at 251.
    EXPECT_EQ(expenseMoneyText(0.5), QString::fromUtf8("₹1"));
    EXPECT_EQ(list.totalText(), QString::fromUtf8("₹251"));
    EXPECT_EQ(list.recordCountText(), QStringLiteral("2 records"));
    EXPECT_EQ(list.expenses()[0].title, QStringLiteral("Tea")); // newest first

    // Only a To day: From becomes the same day.
    days = {QDate(2024, 3, 3)};
    velmora::testing::runTask(list.pickTo());
    EXPECT_EQ(list.fromText(), QStringLiteral("03-03-2024"));
    // The state is checked along with the size because the list keeps its old rows while the new
    // range is loading.
    ASSERT_TRUE(velmora::testing::waitUntil([&] {
        return list.state() == ExpensesListController::State::ready && list.expenses().size() == 1;
    }));
    EXPECT_EQ(list.expenses()[0].title, QStringLiteral("Vegetables"));
    EXPECT_EQ(list.summaryTitle(), QStringLiteral("Filtered Expenses"));

    // From after To finds nothing.
    days = {QDate(2024, 3, 10)};
    velmora::testing::runTask(list.pickFrom());
    ASSERT_TRUE(velmora::testing::waitUntil([&] {
        return list.state() == ExpensesListController::State::ready && list.expenses().isEmpty();
    }));
    EXPECT_EQ(list.emptyTitle(), QStringLiteral("No expenses found"));
    EXPECT_EQ(list.emptyHint(), QStringLiteral("Try a different date range"));
}

TEST_F(ExpensesTest, DeletingAsksFirst) {
    add(QStringLiteral("Rent"), QStringLiteral("9000"), QDate(2024, 3, 1));
    bool answer = false;
    QString asked;
    // The question captures answer by reference, so one controller can be refused first and
    // confirmed later. start is not called, since deleting does not depend on the list.
    ExpensesListController list(
        picker(),
        [&](QString title) -> QCoro::Task<bool> {
            asked = title;
            co_return answer;
        },
        sink());
    Expense expense = Expense::decode(stored()[0].id(), stored()[0].data());
    velmora::testing::runTask(list.deleteExpense(expense));
    EXPECT_EQ(asked, QStringLiteral("Rent"));
    EXPECT_EQ(stored().size(), 1);
    answer = true;
    velmora::testing::runTask(list.deleteExpense(expense));
    EXPECT_TRUE(stored().isEmpty());
    // The last notice is the one to check, because adding the expense has already left one.
    EXPECT_EQ(notices.back().message, QStringLiteral("Expense deleted"));
}

TEST_F(ExpensesTest, ThePageShowsANewExpenseLive) {
    ExpensesPage page(picker(), {});
    page.resize(800, 600);
    page.show();
    // The page is already showing when the expense is stored, so the card can only come from the
    // live listener.
    add(QStringLiteral("Gas cylinder"), QStringLiteral("1200"), QDate(2024, 3, 19));
    ASSERT_TRUE(velmora::testing::waitUntil(
        [&] { return page.findChildren<QFrame*>(QStringLiteral("expenseCard")).size() == 1; }));
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("summaryTotal"))->text(),
              QString::fromUtf8("₹1,200"));
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("summaryTitle"))->text(),
              QStringLiteral("Total Expenses"));
}

TEST_F(ExpensesTest, AFailedSaveKeepsTheForm) {
    // A restaurant id that cannot form a path makes the write fail.
    env.session().selectedRestaurantId = QStringLiteral("broken/id");
    AddExpenseController form(picker(), sink());
    form.title = QStringLiteral("Rent");
    form.amount = QStringLiteral("9000");
    // The failed write must not escape as an exception: save turns it into false and a notice.
    EXPECT_FALSE(velmora::testing::runTask(form.save()));
    // If this flag stayed set, the guard at the start of save would refuse every retry.
    EXPECT_FALSE(form.isSaving());
    EXPECT_EQ(form.title, QStringLiteral("Rent"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(notices[0].message.startsWith(QStringLiteral("Could not save expense: ")));
    EXPECT_FALSE(notices[0].success);
}

} // namespace
} // namespace velmora
