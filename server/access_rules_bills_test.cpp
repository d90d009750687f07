// The bill store's rules, as a table: what creating a bill writes is open to restaurant users;
// any other change of bills, counters and aggregates only to admins.
#include "server/access_rules.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::ResourcePath;
using docstore::Timestamp;

// The context knows one active restaurant, A. Users of B are therefore outsiders in these tests,
// and users without a restaurantId belong to the older layout.
AccessContext contextFor(const Map& userDoc) {
    AccessContext context;
    context.user = AccessUser::fromDocument("u1", userDoc);
    context.restaurants.insert("A", Map{{"name", "A"}, {"status", "active"}});
    return context;
}

// These three users differ in role and restaurant only as far as the rules need: staff of A, admin
// of A, and staff of B who must not reach A at all.
const Map kStaff{{"role", "Staff"}, {"restaurantId", "A"}, {"active", true}};
const Map kAdmin{
    {"role", "Admin"}, {"restaurantId", "A"}, {"restaurantRoles", Map{{"A", "Admin"}}}};
const Map kOtherStaff{{"role", "Staff"}, {"restaurantId", "B"}, {"active", true}};

// A bill that meets each condition of isWholeBill: a bill id, one line, an integer total, amounts
// that are not negative and a creation time. Cash 20 and online 0 add up to the total of 20.
Map bill() {
    return {{"billId", "BILL-20260309-0001"},
            {"table", "Table 1"},
            {"items", Array{Map{{"name", "Tea"}, {"qty", 1}, {"price", 20}, {"total", 20}}}},
            {"total", 20},
            {"cashAmount", 20},
            {"onlineAmount", 0},
            {"createdAt", Timestamp{1773000000, 0}}};
}
// Takes the map by value, so the caller's map stays as it was. Inserting replaces an existing key,
// so the same helper adds customerName to a bill or changes its total from 20 to 5.
Map with(Map m, const QString& key, const docstore::Value& value) {
    m.insert(key, value);
    return m;
}

// One write and what staff may expect of it. An empty before means a creation, an empty after a
// deletion, and both set an update. There is no column for admins, since both tables expect them
// to be allowed in every row.
struct Case {
    const char* what;
    const char* path;
    std::optional<Map> before;
    std::optional<Map> after;
    bool staffAllowed;
};

TEST(BillStoreAccessRulesTest, StaffWriteWhatABillWritesAdminsAnything) {
    // The day starts at 5 bills with a revenue of 100, made of 60 cash and 40 online; the daily
    // cases below are measured against these numbers.
    const Map day{{"revenue", 100}, {"totalCash", 60}, {"totalOnline", 40}, {"transactions", 5}};
    const Map summary{{"totalRevenue", 900}, {"totalTransactions", 40}};
    const Timestamp now{1773000100, 0};
    // Adding a bill moves the day by 20 revenue, 20 cash, 0 online and 1 bill, so it passes.
    // Taking revenue off still counts one bill more, but revenue falls by 50; removing a bill
    // gives a count of -1. The half bill holds just the two fields that may change on a stored
    // bill, yet fails as a creation because it is not whole. Renaming the customer fails because
    // customerName is not one of those two fields.
    const std::vector<Case> cases = {
        {"create a bill", "restaurants/A/transactions/t1", std::nullopt, bill(), true},
        {"create a bill naming its customer", "restaurants/A/transactions/t1", std::nullopt,
         with(bill(), "customerName", "Priya"), true},
        {"rename a stored bill's customer", "restaurants/A/transactions/t1",
         with(bill(), "customerName", "Priya"), with(bill(), "customerName", "Ravi"), false},
        {"create half a bill", "restaurants/A/transactions/t1", std::nullopt,
         Map{{"completedBy", "Ravi"}, {"updatedAt", now}}, false},
        {"record who completed it", "restaurants/A/transactions/t1", bill(),
         with(with(bill(), "completedBy", "Ravi"), "updatedAt", now), true},
        {"change a bill's total", "restaurants/A/transactions/t1", bill(), with(bill(), "total", 5),
         false},
        {"delete a bill", "restaurants/A/transactions/t1", bill(), std::nullopt, false},
        {"start the day's counter", "restaurants/A/bill_counters/20260309", std::nullopt,
         Map{{"seq", 1}, {"updatedAt", now}}, true},
        {"advance the counter by one", "restaurants/A/bill_counters/20260309", Map{{"seq", 7}},
         Map{{"seq", 8}, {"updatedAt", now}}, true},
        {"set the counter back", "restaurants/A/bill_counters/20260309", Map{{"seq", 7}},
         Map{{"seq", 2}}, false},
        {"skip numbers", "restaurants/A/bill_counters/20260309", Map{{"seq", 7}}, Map{{"seq", 9}},
         false},
        {"delete a counter", "restaurants/A/bill_counters/20260309", Map{{"seq", 7}}, std::nullopt,
         false},
        {"add one bill to the day", "restaurants/A/daily_stats/2026-03-09", day,
         Map{{"revenue", 120},
             {"totalCash", 80},
             {"totalOnline", 40},
             {"transactions", 6},
             {"lastUpdated", now}},
         true},
        {"take revenue off the day", "restaurants/A/daily_stats/2026-03-09", day,
         Map{{"revenue", 50}, {"totalCash", 60}, {"totalOnline", 40}, {"transactions", 6}}, false},
        {"remove a bill from the day", "restaurants/A/daily_stats/2026-03-09", day,
         Map{{"revenue", 80}, {"totalCash", 40}, {"totalOnline", 40}, {"transactions", 4}}, false},
        {"first bill of the summary", "restaurants/A/stats/summary", std::nullopt,
         Map{{"totalRevenue", 20}, {"totalTransactions", 1}, {"lastUpdated", now}}, true},
        {"reset the summary", "restaurants/A/stats/summary", summary,
         Map{{"totalRevenue", 0}, {"totalTransactions", 0}}, false},
        {"another stats document", "restaurants/A/stats/other", std::nullopt,
         Map{{"totalRevenue", 20}, {"totalTransactions", 1}}, false},
        {"delete the summary", "restaurants/A/stats/summary", summary, std::nullopt, false},
    };
    const AccessContext staff = contextFor(kStaff);
    const AccessContext admin = contextFor(kAdmin);
    // Each write is tried twice, as staff and as admin, with the same path and documents, so the
    // role alone makes the difference.
    for (const Case& c : cases) {
        const ResourcePath path = ResourcePath::parse(QString::fromLatin1(c.path));
        const AccessDecision byStaff = AccessRules::write(staff, path, c.before, c.after);
        // The message is printed on failure, which shows which rule refused the write.
        EXPECT_EQ(byStaff.allowed, c.staffAllowed)
            << c.what << ": " << byStaff.message.toStdString();
        // The exact message shows that the bill rules made the refusal. Without this check a case
        // would also pass if staff were turned away earlier for some other reason.
        if (!c.staffAllowed && QString::fromLatin1(c.path).startsWith("restaurants/A/")) {
            EXPECT_EQ(byStaff.message, "Only an admin can change or delete bills.") << c.what;
        }
        // This holds for writes that do not look like a bill at all, such as half a bill or
        // another document in `stats`, because admins leave the rule before the contents are
        // examined.
        EXPECT_TRUE(AccessRules::write(admin, path, c.before, c.after).allowed) << c.what;
    }
    // The older single-restaurant layout follows the same rules.
    const AccessContext legacyStaff = contextFor(Map{{"role", "Staff"}});
    const ResourcePath legacyBill = ResourcePath::parse("transactions/t1");
    EXPECT_TRUE(AccessRules::write(legacyStaff, legacyBill, std::nullopt, bill()).allowed);
    EXPECT_FALSE(AccessRules::write(legacyStaff, legacyBill, bill(), std::nullopt).allowed);
    // Another restaurant's staff get nothing of it.
    EXPECT_FALSE(AccessRules::write(contextFor(kOtherStaff),
                                    ResourcePath::parse("restaurants/A/transactions/t1"),
                                    std::nullopt, bill())
                     .allowed);
}

TEST(BillStoreAccessRulesTest, OnlyAdminsTakeThePaidMarkOffAnOrderThatKeepsItsLines) {
    // This line has no lineId, so billMarksOf skips it, and the cases built on paid and unpaid are
    // decided by isPaid and the comparison of the lines.
    const Array lines{Map{{"name", "Tea"}, {"qty", 1}}};
    const Map paid{
        {"name", "Table 1"}, {"items", lines}, {"isPaid", true}, {"lastTransactionId", "t1"}};
    const Map unpaid{{"name", "Table 1"}, {"items", lines}, {"isPaid", false}};
    // The paid mark goes together with the lines. Since the lines differ from those of the paid
    // order, this counts as serving it and not as marking it unpaid.
    const Map cleared{{"name", "Table 1"}, {"items", Array{}}, {"isPaid", false}};
    // isPaid is already false here, so the check for a lost paid mark cannot fire; cases that
    // start from this order test the billedOn mark of line l1 alone.
    const Map billedLine{
        {"name", "Table 1"},
        {"items", Array{Map{{"name", "Tea"}, {"qty", 1}, {"lineId", "l1"}, {"billedOn", "B-1"}}}},
        {"isPaid", false}};
    // Taking the mark off turns l1 from B-1 to an empty mark, which is denied. Serving removes l1,
    // so there is nothing left to compare. The new round keeps l1 on B-1 and adds l2 without a
    // mark. Marking a line as billed starts from an empty mark, which the rule ignores. A new
    // round on the paid order changes its lines but keeps isPaid true.
    const std::vector<Case> cases = {
        {"mark it unpaid", "restaurants/A/tables/o1", paid, unpaid, false},
        {"drop the paid field", "restaurants/A/tables/o1", paid,
         Map{{"name", "Table 1"}, {"items", lines}}, false},
        {"serve it: the lines go", "restaurants/A/tables/o1", paid, cleared, true},
        {"serve a take-away order: deleted", "restaurants/A/tables/o1", paid, std::nullopt, true},
        {"a new round on a paid order", "restaurants/A/tables/o1", paid,
         with(paid, "items", Array{lines[0], Map{{"name", "Dal"}, {"qty", 1}}}), true},
        {"bill it", "restaurants/A/tables/o1", unpaid, paid, true},
        {"take a bill's mark off a line that stays", "restaurants/A/tables/o1", billedLine,
         with(billedLine, "items", Array{Map{{"name", "Tea"}, {"qty", 1}, {"lineId", "l1"}}}),
         false},
        {"serve the billed line: it goes", "restaurants/A/tables/o1", billedLine,
         with(billedLine, "items", Array{}), true},
        {"a new round beside the billed line", "restaurants/A/tables/o1", billedLine,
         with(billedLine, "items",
              Array{billedLine.value("items").toArray()[0],
                    Map{{"name", "Dal"}, {"qty", 1}, {"lineId", "l2"}}}),
         true},
        {"mark a line as billed", "restaurants/A/tables/o1",
         with(billedLine, "items", Array{Map{{"name", "Tea"}, {"qty", 1}, {"lineId", "l1"}}}),
         billedLine, true},
    };
    const AccessContext staff = contextFor(kStaff);
    const AccessContext admin = contextFor(kAdmin);
    for (const Case& c : cases) {
        const ResourcePath path = ResourcePath::parse(QString::fromLatin1(c.path));
        const AccessDecision byStaff = AccessRules::write(staff, path, c.before, c.after);
        EXPECT_EQ(byStaff.allowed, c.staffAllowed) << c.what;
        // Both the lost paid mark and the lost line mark must give this same message, which
        // differs from the one for the bill collections.
        if (!c.staffAllowed) {
            EXPECT_EQ(byStaff.message, "Only an admin can mark an order as unpaid.") << c.what;
        }
        EXPECT_TRUE(AccessRules::write(admin, path, c.before, c.after).allowed) << c.what;
    }
}

// The README's "What the rules allow" says what these rules allow staff and keep for admins.
TEST(BillStoreRules, TheReadmeSaysWhatStaffMayWriteAndWhatIsKeptForAdmins) {
    // The macro has to be a string literal, as it is joined to the file name at compile time. The
    // path then points into the source tree, whatever directory the test runs in.
    QFile readme(QStringLiteral(VELMORA_SOURCE_DIR "/README.md"));
    // Text mode turns Windows line ends into plain ones, which the search for a blank line below
    // depends on.
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("What the rules allow:"));
    ASSERT_GE(start, 0);
    // Takes the text from the heading up to the next blank line. Simplifying it folds line breaks
    // into single spaces, so a phrase wrapped over two lines is still found.
    const QString rules =
        text.mid(start, text.indexOf(QStringLiteral("\n\n"), start) - start).simplified();
    // The phrases are matched literally and with their case, so rewording that paragraph means
    // changing this list too.
    for (const char* said :
         {"(`transactions`, `bill_counters`, `daily_stats`, `stats`)", "create whole bills",
          "advance a day's bill counter (`seq`) by exactly one", "raise the day's totals",
          "`stats/summary`", "set only `completedBy`", "kept for admins",
          "marking a paid open order in `tables` unpaid", "(`billedOn`)"}) {
        EXPECT_TRUE(rules.contains(QString::fromUtf8(said))) << said;
    }
}

} // namespace
} // namespace velmora::server
