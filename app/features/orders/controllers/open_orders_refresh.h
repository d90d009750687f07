#pragma once

#include "app/features/orders/repositories/tables_repository.h"
#include "platform/common/lifetime_guard.h"
#include "platform/docstore/docstore.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace velmora {

// The refresh of a board of open orders (the dashboard's, the kitchen's): the orders read afresh
// from the server and handed to the board, then the shared live query opened again. One runs at
// a time; `changed` is called when it starts and when it ends, and a failed read is shown as
// `failureText` followed by the error. Kept as a member of the board's controller.
class OpenOrdersRefresh {
public:
    OpenOrdersRefresh(QString failureText,
                      std::function<void(const docstore::QuerySnapshot&)> handle,
                      std::function<void()> changed);

    bool isRefreshing() const { return m_refreshing; }
    [[nodiscard]] QCoro::Task<void> run(TablesRepository repository);

private:
    QString m_failureText;
    std::function<void(const docstore::QuerySnapshot&)> m_handle;
    std::function<void()> m_changed;
    bool m_refreshing = false;
    LifetimeGuard m_lifetime; // last: ends before the members a waiting refresh uses
};

} // namespace velmora
