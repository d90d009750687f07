// Taking a bill back changes the bill, the aggregates and the order's paid mark together: when the
// store refuses the write of the order, nothing of it is applied.
#include "app/features/transactions/services/reverse_billing_service.h"
#include "app/features/transactions/services/transaction_delete_service.h"

#include "app/features/transactions/testing/bill_history_fixture.h"
#include "platform/common/app_error.h"
#include "platform/docstore/store.h"
#include "platform/docstore/store_error.h"

namespace velmora {
namespace {

using docstore::Value;
using testing::runTask;

// The embedded store, except that every commit writing the order `failingPath` fails as an
// unreachable server would.
class OrderWriteFails : public docstore::Store {
public:
    OrderWriteFails(std::shared_ptr<docstore::Store> inner, QString failingPath)
        : m_inner(std::move(inner))
        , m_failingPath(std::move(failingPath)) {}

    // Reads pass through unchanged, so an operation gets as far as its commit with real data and
    // fails only there.
    QCoro::Task<std::optional<docstore::StoredDocument>>
    getDocument(docstore::ResourcePath path, docstore::Source source) override {
        return m_inner->getDocument(std::move(path), source);
    }
    QCoro::Task<QList<docstore::StoredDocument>> runQuery(docstore::QuerySpec query,
                                                          docstore::Source source) override {
        return m_inner->runQuery(std::move(query), source);
    }
    // Looks through the whole batch before handing any of it on: one write to the failing path
    // keeps the others in that batch from the inner store too. A commit that leaves the order out
    // still succeeds, so a bill deleted in a commit of its own would be noticed by the test.
    QCoro::Task<docstore::CommitResult> commit(QList<docstore::Write> writes) override {
        for (const docstore::Write& write : writes) {
            if (write.path.toString() == m_failingPath) {
                throw docstore::StoreError(docstore::StoreErrorCode::unavailable,
                                           QStringLiteral("The server cannot be reached."));
            }
        }
        return m_inner->commit(std::move(writes));
    }
    docstore::ListenerId listen(docstore::ListenTarget target, docstore::ViewCallback onSnapshot,
                                docstore::ErrorCallback onError) override {
        return m_inner->listen(std::move(target), std::move(onSnapshot), std::move(onError));
    }
    // The ids come from the inner store's listen, so they can be passed back as they are.
    void unlisten(docstore::ListenerId id) override { m_inner->unlisten(id); }

private:
    std::shared_ptr<docstore::Store> m_inner;
    QString m_failingPath;
};

class BillReversalFailureTest : public testing::BillHistoryFixture {
protected:
    // To be called once the order is in place, since from here on every commit that writes
    // tables/o1 fails. The real store is kept first, both to wrap it and to put it back.
    void failOrderWrites() {
        m_real = docstore::Firestore::instance().store();
        docstore::Firestore::setInstance(
            std::make_shared<OrderWriteFails>(m_real, path(QStringLiteral("tables/o1"))));
    }
    // The store instance is shared beyond this fixture, so the wrapper must not outlive the test.
    // m_real is null when failOrderWrites was never called, and then there is nothing to restore.
    void TearDown() override {
        if (m_real) {
            docstore::Firestore::setInstance(m_real);
        }
    }
    std::shared_ptr<docstore::Store> m_real;
};

TEST_F(BillReversalFailureTest, AFailedOrderWriteLeavesTheBillAndThePaidMark) {
    signInAs("Admin");
    const QString paidWith = bill("Table 1", 300);
    paidOrder("o1", "Table 1", paidWith);
    failOrderWrites();

    // Held as functions so that each task starts only inside its own EXPECT_THROW.
    const std::vector<std::pair<const char*, std::function<QCoro::Task<void>()>>> ways = {
        {"reverse billing", [] { return ReverseBillingService::reverseBilling("o1"); }},
        {"bill deletion",
         [paidWith] { return TransactionDeleteService::deleteTransaction(paidWith); }},
    };
    // Both ways run on the same bill and order, which works only because the first failure leaves
    // them as they were.
    for (const auto& [what, takeBack] : ways) {
        SCOPED_TRACE(what);
        EXPECT_THROW(runTask(takeBack()), AppError);
        EXPECT_TRUE(exists("transactions/" + paidWith));
        EXPECT_EQ(doc("tables/o1").value("isPaid"), Value(true));
        EXPECT_EQ(doc("tables/o1").value("lastTransactionId"), Value(paidWith));
        // Had the aggregates moved without the order, this would be 0 and the count below 0 as
        // well.
        EXPECT_EQ(totalRevenue(), 300);
        EXPECT_EQ(billCount(), 1);
    }
}

} // namespace
} // namespace velmora
