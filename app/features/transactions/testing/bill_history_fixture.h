/*
 * SetUp registers the bindings and pushes a dashboard page, whose widget tests pass to the dialogs
 * as the asking screen. Tests then sign in a role, store bills and orders, and read documents back
 * through paths relative to one restaurant. Revenue and bill count come from the stored summary
 * document, not from adding up bills, so they show what the bill store itself wrote.
 */
#pragma once

// A real embedded store with the transactions feature registered, a navigator host with one
// page, and helpers to bill orders through the bill store and answer its confirmation dialogs.

#include "app/core/testing/core_test_environment.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "app/features/transactions/bindings/transactions_binding.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "platform/testing/test_support.h"
#include "platform/ui/navigator_host.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora::testing {

class BillHistoryFixture : public ::testing::Test {
protected:
    // The path helpers put this in front, so tests pass only the rest, such as "tables/o1".
    static constexpr auto kBase = "restaurants/default/";

    void SetUp() override {
        TablesBinding::dependencies();
        TransactionsBinding::dependencies();
        host.resize(900, 800);
        ui::RouteSpec page;
        page.name = "dashboard";
        page.build = [] { return new QWidget; };
        ui::Navigator::root().push(page);
        // A plain pointer to the page just pushed; it is valid only while that page exists.
        screen = ui::Navigator::root().currentWidget();
    }

    // Only the role differs between calls; the uid stays "u1". Call it before anything that checks
    // for an admin.
    void signInAs(const QString& role) {
        UserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.role = role;
        env.session().profile.set(profile);
    }

    QString path(const QString& rest) const { return QLatin1String(kBase) + rest; }
    docstore::Map doc(const QString& rest) { return env.getDoc(path(rest)); }
    bool exists(const QString& rest) { return env.exists(path(rest)); }

    // A bill of one line stored through the bill store; its document id.
    QString bill(const QString& table, int total, int cash = -1) {
        TransactionDraft draft;
        // With a quantity of 1 the line's price equals the total, so the amounts agree.
        draft.items = {docstore::Map{{"name", "Thali"}, {"qty", 1}, {"price", total}}};
        draft.subtotal = total;
        draft.total = total;
        // A negative `cash` means all of it was paid in cash. A total of 300 with cash 100 leaves
        // 200 as the online part.
        draft.cashAmount = cash < 0 ? total : cash;
        draft.onlineAmount = total - draft.cashAmount;
        draft.table = table;
        return runTask(repository.createTransaction(draft)).documentId;
    }
    void paidOrder(const QString& id, const QString& name, const QString& lastTransactionId) {
        docstore::Map order{
            {"name", name},
            {"isPaid", true},
            {"items", docstore::Array{docstore::Map{{"name", "Thali"}, {"qty", 1}}}}};
        // With an empty id the field is left out altogether, which gives a paid order that names
        // no bill.
        if (!lastTransactionId.isEmpty()) {
            order.insert(QStringLiteral("lastTransactionId"), lastTransactionId);
        }
        env.setDoc(path(QStringLiteral("tables/") + id), order);
    }
    qint64 totalRevenue() {
        const docstore::Map summary = doc(QStringLiteral("stats/summary"));
        return summary.value(QStringLiteral("totalRevenue")).toInt();
    }
    qint64 billCount() {
        return doc(QStringLiteral("stats/summary"))
            .value(QStringLiteral("totalTransactions"))
            .toInt();
    }

    // Presses a button of the dialog on top ("confirmButton" or "cancelButton").
    bool answerDialog(const char* button) {
        // The dialog may open only after the event loop has run, so it is waited for; false means
        // that it never appeared.
        if (!waitUntil([] { return ui::Navigator::root().isDialogOpen(); })) {
            return false;
        }
        // The button is looked up in the navigator's current widget, so the dialog has to be on
        // top.
        auto* b =
            ui::Navigator::root().currentWidget()->findChild<QPushButton*>(QLatin1String(button));
        if (!b) {
            return false;
        }
        b->click();
        return true;
    }

    // Declared first, so the environment is built before the host and the repository and destroyed
    // after them.
    CoreTestEnvironment env;
    ui::NavigatorHost host;
    QWidget* screen = nullptr;
    TransactionsRepository repository;
};

} // namespace velmora::testing
