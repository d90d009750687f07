#pragma once

#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/records/bill.h"
#include "platform/common/lifetime_guard.h"
#include "platform/docstore/docstore.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

// The bills of a date-time range for the bills list: totals over the whole range, and the bills
// themselves newest first in pages of kPageSize read after a cursor, with a search over the bills
// already loaded. No widgets.
//
// Every reload (a new range, or a bill edited or deleted) starts a new generation: it empties
// the list and the cursor, and a read still running for an older generation is dropped when it
// completes, so the list holds only bills of the current range. The loading flag is cleared on
// every path; a failed page read leaves its message in error() and the next fetch tries again.
// A failed totals read zeroes the totals (they never show another range's sums) and leaves its
// message in totalsError() until the next reload, whatever the page reads do.
//
// GUI thread only.
class TransactionsListController {
public:
    static constexpr int kPageSize = 10;

    struct Bill {
        QString id;
        docstore::Map data;
        velmora::Bill record; // the amounts as the bill store parses them
    };
    struct Totals {
        double revenue = 0;
        double cash = 0;
        double online = 0;
        double discount = 0;
        qint64 count = 0;
    };

    explicit TransactionsListController(TransactionsRepository repository = {});

    const QDateTime& rangeStart() const { return m_start; }
    const QDateTime& rangeEnd() const { return m_end; }
    const QList<Bill>& loaded() const { return m_loaded; }
    const Totals& totals() const { return m_totals; }
    bool isLoading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    const QString& error() const { return m_error; }
    const QString& totalsError() const { return m_totalsError; }
    const QString& searchText() const { return m_search; }

    // Told after every change of the list, the totals, the flags or the error.
    std::function<void()> onChanged;

    // Today 00:00:00.000 to 23:59:59.999 (the clock's local time).
    void setDefaultTodayRange();
    void setRange(QDateTime start, QDateTime end);
    void setSearchText(const QString& text);

    // The totals of the range, then the list from its first page.
    [[nodiscard]] QCoro::Task<void> reload();
    // The next page, unless one is being read or none is left.
    [[nodiscard]] QCoro::Task<void> fetchTransactions();
    // The loaded bills whose display number, order name or document id holds the search text
    // (trimmed, any letter case).
    QList<Bill> filteredTransactions() const;

    // Sums of total, cash, online and discount, and the number of bills, of every bill of the
    // range (createdAt within [start, end]).
    [[nodiscard]] QCoro::Task<Totals> revenueBetweenDates(QDateTime start, QDateTime end) const;

private:
    docstore::Query rangeQuery(const QDateTime& start, const QDateTime& end) const;
    void changed();

    TransactionsRepository m_repository;
    QDateTime m_start;
    QDateTime m_end;
    QString m_search;
    QList<Bill> m_loaded;
    std::optional<docstore::DocumentSnapshot> m_last;
    bool m_loading = false;
    bool m_hasMore = true;
    Totals m_totals;
    QString m_error;
    QString m_totalsError;
    quint64 m_generation = 0;
    LifetimeGuard m_guard;
};

} // namespace velmora
