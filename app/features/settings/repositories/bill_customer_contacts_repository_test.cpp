/*
 * Runs the contacts repository against the test environment's store, with a staff profile of
 * restaurant r1 in the session. One test saves the same number in several spellings and looks at
 * the stored document; the other follows the live list while contacts are added, saved again and
 * deleted.
 */
#include "app/features/settings/repositories/bill_customer_contacts_repository.h"

#include "app/core/testing/core_test_environment.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Timestamp;
using testing::runTask;
using testing::waitUntil;

class BillCustomerContactsTest : public ::testing::Test {
protected:
    BillCustomerContactsTest() {
        UserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.role = QStringLiteral("Staff");
        profile.restaurantId = QStringLiteral("r1");
        // The profile's restaurant decides the collection the repository uses, so it is set before
        // a test body runs; r1 leads to restaurants/r1/bill_customer_contacts.
        env.session().profile.set(profile);
    }

    // Reads by full path instead of through the repository, so a contact filed twice would show
    // here.
    QStringList storedIds() {
        QStringList ids;
        const auto snapshot = runTask(
            env.db().collection(QStringLiteral("restaurants/r1/bill_customer_contacts")).get());
        for (const auto& doc : snapshot.docs()) {
            ids.append(doc.id());
        }
        return ids;
    }

    testing::CoreTestEnvironment env;
    BillCustomerContactsRepository repository;
};

TEST_F(BillCustomerContactsTest, EveryFormOfOneNumberIsOneContact) {
    const char* forms[] = {"9876543210", "09876543210", "919876543210", "+91 98765 43210",
                           " 98765 43210 "};
    // Ten bare digits, a leading 0, a leading 91, "+91" with spaces and the spaced form all reduce
    // to 919876543210.
    for (const char* form : forms) {
        runTask(repository.upsertContact(QString::fromLatin1(form), QStringLiteral(" Ravi ")));
    }
    EXPECT_EQ(storedIds(), (QStringList{"919876543210"}));
    const Map stored =
        env.getDoc(QStringLiteral("restaurants/r1/bill_customer_contacts/919876543210"));
    EXPECT_EQ(stored.value("name").toString(), "Ravi");
    // Each save overwrites mobile, so the last of the forms is the one that remains.
    EXPECT_EQ(stored.value("mobile").toString(), "98765 43210"); // as typed, trimmed
    EXPECT_EQ(stored.value("mobileNormalized").toString(), "919876543210");
    EXPECT_TRUE(stored.value("updatedAt").isTimestamp());

    // Nothing to save: no digits, or nothing typed.
    for (const char* form : {"", "   ", "abc", "+-"}) {
        runTask(repository.upsertContact(QString::fromLatin1(form), QStringLiteral("X")));
    }
    EXPECT_EQ(storedIds().size(), 1);

    // A later bill with an empty name empties the stored name; other fields stay.
    runTask(env.db()
                .doc(QStringLiteral("restaurants/r1/bill_customer_contacts/919876543210"))
                .update({{"note", "regular"}}));
    runTask(repository.upsertContact(QStringLiteral("9876543210"), QString()));
    const Map again =
        env.getDoc(QStringLiteral("restaurants/r1/bill_customer_contacts/919876543210"));
    EXPECT_EQ(again.value("name").toString(), "");
    EXPECT_EQ(again.value("note").toString(), "regular");
}

TEST_F(BillCustomerContactsTest, TheListIsNewestFirstAndReadsMissingFieldsLeniently) {
    env.setDoc(QStringLiteral("restaurants/r1/bill_customer_contacts/911111111111"),
               {{"name", "Old"}, {"updatedAt", Timestamp{1700000000, 0}}});
    // This document has no updatedAt, so the ordered query passes over it and the first list holds
    // one entry.
    env.setDoc(QStringLiteral("restaurants/r1/bill_customer_contacts/unordered"),
               {{"name", "No time"}});
    QList<BillCustomerContact> shown;
    auto watch = repository.watchContacts([&](const auto& list) { shown = list; }, {});
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
    // Without `mobile` the number shows as "+" and the document id.
    EXPECT_EQ(shown[0].displayNumber(), "+911111111111");
    EXPECT_EQ(shown[0].mobileNormalized, "911111111111");

    // The save gets the current server time, which is later than the seeded 1700000000 seconds, so
    // the new contact comes first.
    runTask(repository.upsertContact(QStringLiteral("9876543210"), QString()));
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown[0].id, "919876543210");
    EXPECT_EQ(shown[0].displayNumber(), "+919876543210");
    ASSERT_TRUE(shown[0].updatedAt);

    // Billed again, the old customer moves to the top; removed, it leaves the list. (A moment
    // apart, so that the two saves cannot share a millisecond.)
    testing::spinFor(20);
    // 1111111111 normalises to 911111111111, the id seeded above, so this refreshes that document
    // and adds no third entry.
    runTask(repository.upsertContact(QStringLiteral("1111111111"), QStringLiteral("Old")));
    ASSERT_TRUE(waitUntil([&] { return shown[0].id == QLatin1String("911111111111"); }));
    runTask(repository.deleteContact(QStringLiteral("911111111111")));
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
}

} // namespace
} // namespace velmora
