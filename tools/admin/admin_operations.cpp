/*
 * Does an operator's work directly on a database, SQLite or PostgreSQL: creates a super admin,
 * sets passwords and fills in a demo restaurant. An AdminOperations takes a lock, then opens the
 * documents and the accounts of that same database. Accounts and profiles are kept apart: an
 * account is made first, and its uid then names the profile document in users. The kind of
 * database is chosen at construction, and the operations after that run the same code for both.
 */
#include "tools/admin/admin_operations.h"

#include "platform/auth/credential_rules.h"
#include "platform/auth/password_hash.h"
#include "platform/common/data_location.h"
#include "platform/common/debug_log.h"
#include "server/pg_connection.h"
#include "server/postgres_accounts.h"
#include "server/server_storage.h"
#include "server/storage_store.h"

#include <QCoreApplication>
#include <QDir>

#include <utility>

namespace velmora::admin {

using docstore::Array;
using docstore::FieldValue;
using docstore::Map;
using docstore::Value;

namespace {

constexpr int kDemoPasswordLength = 12;

const QString kDemoRestaurantName = QStringLiteral("Velmora Demo Kitchen");
const QString kDemoAdminEmail = QStringLiteral("admin@demo.velmora.example");
const QString kDemoStaffEmail = QStringLiteral("staff@demo.velmora.example");

struct DemoVariant {
    const char* label;
    double price;
};

// An item uses one of three price forms, and itemDocument tests them in the order variants,
// half/full, single. {"Paneer Tikka", 220} has a single price, {"Chicken 65", 0, 180, 320} costs
// 180 for half and 320 for full, and an item with variants leaves the three numbers at 0.
struct DemoItem {
    const char* name;
    double price = 0;     // single price
    double halfPrice = 0; // half/full when fullPrice > 0
    double fullPrice = 0;
    QList<DemoVariant> variants;
};

struct DemoCategory {
    const char* name;
    QList<DemoItem> items;
};

// The position in a list becomes the sortOrder, counted from 0 in each list: "Main Course" gets 1
// and "Veg Biryani" 2 within it. Moving an entry therefore changes the order that is stored.
QList<DemoCategory> demoMenu() {
    return {
        {"Starters",
         {
             {"Paneer Tikka", 220},
             {"Chicken 65", 0, 180, 320},
             {"Veg Spring Roll", 160},
         }},
        {"Main Course",
         {
             {"Dal Makhani", 0, 160, 280},
             {"Butter Chicken", 0, 240, 420},
             {"Veg Biryani", 0, 0, 0, {{"Regular", 180}, {"Large", 260}}},
         }},
        {"Beverages",
         {
             {"Masala Chai", 40},
             {"Fresh Lime Soda", 0, 0, 0, {{"Sweet", 60}, {"Salted", 60}}},
             {"Mango Lassi", 90},
         }},
    };
}

// An item document as the menu item editor writes it.
Map itemDocument(const DemoItem& item, int sortOrder) {
    const QString name = QString::fromUtf8(item.name);
    Map doc{{QStringLiteral("name"), name},
            {QStringLiteral("sortOrder"), sortOrder},
            {QStringLiteral("inStock"), true},
            {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}};
    // Tested first, because an item with variants has a fullPrice of 0 and would otherwise be
    // stored with a single price of 0.
    if (!item.variants.isEmpty()) {
        Array variants;
        for (const DemoVariant& variant : item.variants) {
            const QString label = QString::fromUtf8(variant.label);
            // Each variant also carries a full name of its own, such as "Veg Biryani (Regular)".
            variants.append(
                Map{{QStringLiteral("label"), label},
                    {QStringLiteral("price"), variant.price},
                    {QStringLiteral("name"), QStringLiteral("%1 (%2)").arg(name, label)}});
        }
        doc.insert(QStringLiteral("priceType"), QStringLiteral("variants"));
        doc.insert(QStringLiteral("variants"), variants);
        // The plain price field is set for each price form: here the first variant's price, so 180
        // for "Veg Biryani", and below the full price, so 320 for "Chicken 65".
        doc.insert(QStringLiteral("price"), item.variants.front().price);
    } else if (item.fullPrice > 0) {
        doc.insert(QStringLiteral("priceType"), QStringLiteral("half_full"));
        doc.insert(QStringLiteral("halfPrice"), item.halfPrice);
        doc.insert(QStringLiteral("fullPrice"), item.fullPrice);
        doc.insert(QStringLiteral("price"), item.fullPrice);
    } else {
        doc.insert(QStringLiteral("priceType"), QStringLiteral("single"));
        doc.insert(QStringLiteral("price"), item.price);
    }
    return doc;
}

} // namespace

// A connection string that is not empty wins over the path, here as in the helpers below. An
// AdminDatabase with both set is treated as PostgreSQL.
QString AdminDatabase::description() const {
    return postgres.isEmpty() ? path : server::PgConnection::describe(postgres);
}

namespace {

// The process id tells two runs of the tool apart when the lock's holder is named.
QString holder() {
    return QStringLiteral("velmora-admin (process %1)").arg(QCoreApplication::applicationPid());
}

// fileLock and postgresLock are both called for each database, and the one that does not fit its
// kind returns null. A null lock here means "not this kind of database", not a failed attempt.
std::shared_ptr<DatabaseLock> fileLock(const AdminDatabase& database) {
    return database.postgres.isEmpty() ? DatabaseLock::acquire(database.path, holder()) : nullptr;
}

std::unique_ptr<server::PostgresLock> postgresLock(const AdminDatabase& database) {
    return database.postgres.isEmpty() ? nullptr
                                       : server::PostgresLock::acquire(database.postgres, holder());
}

// Both kinds come back as a docstore::Store, so the operations need not know which one they write
// to.
std::shared_ptr<docstore::Store> openStore(const AdminDatabase& database) {
    if (database.postgres.isEmpty()) {
        return docstore::LocalStore::open(database.path);
    }
    return server::storeOverStorage(server::openPostgresStorage(database.postgres));
}

} // namespace

// The empty connection string selects SQLite.
AdminOperations::AdminOperations(const QString& databasePath)
    : AdminOperations(AdminDatabase{databasePath, {}}) {}

// The lock has to be taken before the store opens the database, and m_firestore needs m_store. C++
// initialises members in the order the class declares them, not in the order of this list, so the
// declarations have to keep this order too.
AdminOperations::AdminOperations(const AdminDatabase& database)
    : m_database(database)
    , m_lock(fileLock(database))
    , m_postgresLock(postgresLock(database))
    , m_store(openStore(database))
    , m_firestore(m_store) {
    // The accounts are opened on the same database as the documents, with the same test for its
    // kind; otherwise uids and profiles would end up in different places.
    auth::LocalAuthOptions options;
    if (database.postgres.isEmpty()) {
        options.databasePath = database.path;
    } else {
        options = server::postgresAuthOptions(database.postgres);
    }
    m_auth = std::make_unique<auth::LocalAuth>(options);
}

AdminOperations::~AdminOperations() = default;

QString AdminOperations::defaultDatabasePath() {
    return applicationDataFile(QStringLiteral("velmora.db"));
}

// The parameters are taken by value because a coroutine can outlive the caller's temporaries:
// after a suspension, references to them could dangle.
QCoro::Task<QString> AdminOperations::createSuperAdmin(QString email, QString password,
                                                       QString name) {
    // Trimmed once and used twice, so the account and its profile carry the same address.
    const QString trimmedEmail = email.trimmed();
    const QString uid = co_await m_auth->createAccount(trimmedEmail, std::move(password));
    const docstore::DocumentReference userDoc =
        m_firestore.collection(QStringLiteral("users")).doc(uid);
    // Named, not a temporary inside the co_await: g++ 12 destroys those twice.
    const Map profile{{QStringLiteral("email"), trimmedEmail},
                      {QStringLiteral("name"), name.trimmed()},
                      {QStringLiteral("role"), QStringLiteral("SuperAdmin")},
                      {QStringLiteral("restaurantRoles"), Map{}},
                      {QStringLiteral("active"), true},
                      {QStringLiteral("allowMarkAsDelivered"), false},
                      {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}};
    co_await userDoc.set(profile);
    co_return uid;
}

// Works on the account alone; the profile document in users is not written here.
QCoro::Task<void> AdminOperations::resetPassword(QString email, QString password) {
    co_await m_auth->setPassword(std::move(email), std::move(password));
}

// Returns an account whose password is known, whether or not the account was there before. The
// password is made anew on each call and a found account's is replaced by it, so an earlier one
// stops working.
QCoro::Task<DemoAccount> AdminOperations::ensureDemoAccount(QString role, QString name,
                                                            QString email) {
    // The uid is not known yet; one of the two branches below fills it in.
    DemoAccount account{role, name, email, auth::crypto::randomId(kDemoPasswordLength), {}};
    if (const auto existing = m_auth->findAccount(email)) {
        // Left by an earlier run that stopped before its documents were written.
        co_await m_auth->setPassword(email, account.password);
        m_auth->enableAccount(email);
        account.uid = existing->uid;
    } else {
        account.uid = co_await m_auth->createAccount(email, account.password);
    }
    co_return account;
}

// The restaurant document marks a finished seeding. The accounts are made ahead of it because the
// batch needs their uids, and the documents then go in with one commit. A run that stops in
// between leaves no restaurant document, so the next run goes through all the steps again and
// takes over the accounts it finds.
QCoro::Task<DemoSeedResult> AdminOperations::seedDemo() {
    DemoSeedResult result;
    result.restaurantId = QString::fromLatin1(kDemoRestaurantId);
    result.restaurantName = kDemoRestaurantName;
    const docstore::DocumentReference restaurantDoc =
        m_firestore.collection(QStringLiteral("restaurants")).doc(result.restaurantId);
    const docstore::DocumentSnapshot existing =
        co_await restaurantDoc.get(docstore::Source::server);
    if (existing.exists()) {
        // The stored name is reported, since the restaurant may have been renamed; the constant
        // stands in when there is no usable name.
        result.restaurantName = existing.get(QStringLiteral("name")).toString(kDemoRestaurantName);
        // Leaving before ensureDemoAccount keeps the passwords of an existing demo as they are.
        // The result then lists no accounts.
        co_return result;
    }

    const DemoAccount admin = co_await ensureDemoAccount(
        QStringLiteral("Admin"), QStringLiteral("Demo Admin"), kDemoAdminEmail);
    const DemoAccount staff = co_await ensureDemoAccount(
        QStringLiteral("Staff"), QStringLiteral("Demo Staff"), kDemoStaffEmail);

    // The batch just collects the writes below; the database sees none of them before commit().
    docstore::WriteBatch batch = m_firestore.batch();
    batch.set(restaurantDoc,
              Map{{QStringLiteral("name"), kDemoRestaurantName},
                  {QStringLiteral("address"), QStringLiteral("12 Market Road, Demo Town")},
                  {QStringLiteral("mobile1"), QStringLiteral("9876543210")},
                  {QStringLiteral("status"), QStringLiteral("active")},
                  {QStringLiteral("adminEmail"), admin.email},
                  {QStringLiteral("cgstPercentage"), 2.5},
                  {QStringLiteral("sgstPercentage"), 2.5},
                  {QStringLiteral("staffEditDeleteLimitMinutes"), 10},
                  {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
                  {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}});

    const docstore::CollectionReference users = m_firestore.collection(QStringLiteral("users"));
    // The admin's profile names the restaurant twice: in restaurantId, and as a key of
    // restaurantRoles with the role held there. The staff profile below has restaurantId alone.
    batch.set(users.doc(admin.uid),
              Map{{QStringLiteral("email"), admin.email},
                  {QStringLiteral("name"), admin.name},
                  {QStringLiteral("role"), QStringLiteral("Admin")},
                  {QStringLiteral("restaurantId"), result.restaurantId},
                  {QStringLiteral("restaurantRoles"),
                   Map{{result.restaurantId, QStringLiteral("Admin")}}},
                  {QStringLiteral("active"), true},
                  {QStringLiteral("allowMarkAsDelivered"), true},
                  {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}});
    batch.set(users.doc(staff.uid),
              Map{{QStringLiteral("email"), staff.email},
                  {QStringLiteral("name"), staff.name},
                  {QStringLiteral("role"), QStringLiteral("Staff")},
                  {QStringLiteral("restaurantId"), result.restaurantId},
                  {QStringLiteral("active"), true},
                  {QStringLiteral("allowMarkAsDelivered"), false},
                  {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}});

    const docstore::CollectionReference menus = restaurantDoc.collection(QStringLiteral("menus"));
    const QList<DemoCategory> menu = demoMenu();
    for (int c = 0; c < menu.size(); ++c) {
        // doc() without a name makes up an id at once, so the items can be placed under the
        // category before it is written.
        const docstore::DocumentReference categoryDoc = menus.doc();
        batch.set(categoryDoc, Map{{QStringLiteral("name"), QString::fromUtf8(menu[c].name)},
                                   {QStringLiteral("sortOrder"), c},
                                   {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}});
        const docstore::CollectionReference items = categoryDoc.collection(QStringLiteral("items"));
        for (int i = 0; i < menu[c].items.size(); ++i) {
            batch.set(items.doc(), itemDocument(menu[c].items[i], i));
            // Counted as the writes are added, so the totals follow the menu: 9 items in 3
            // categories for the list above.
            ++result.itemCount;
        }
        ++result.categoryCount;
    }
    // The revision raise that tells every device to reload its menu cache.
    batch.set(menus.doc(QStringLiteral("_meta")),
              Map{{QStringLiteral("menuRevision"), FieldValue::increment(1)},
                  {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}},
              docstore::SetOptions::merge());
    // For a new menu the increment above starts from nothing and gives revision 1. It belongs to
    // this same commit so that devices told to reload find the menu already there.
    co_await batch.commit();

    // Filled in after the commit, so a commit that throws does not hand out passwords for a
    // restaurant that was not written.
    result.created = true;
    result.accounts = {admin, staff};
    // The log names the restaurant and leaves out the accounts; their passwords go back to the
    // caller in the result.
    debugLog(QStringLiteral("velmora-admin"),
             QStringLiteral("Seeded the demo restaurant %1.").arg(result.restaurantId));
    co_return result;
}

} // namespace velmora::admin
