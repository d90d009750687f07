#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace velmora {

// What the boards open of the delivery-platform orders.
namespace zomato_screens {

// Serves a delivery-platform order as a whole (bill, end of the order, screenshot clean-up), by
// the serving user's name and the order's document id; failures throw.
[[nodiscard]] QCoro::Task<void> serveOrder(std::optional<QString> completedBy, QString docId);
// The "Add Zomato Order" sheet (returns at once).
void openAddOrder();
// The import sheet for a pasted screenshot: true when an order was created or the screenshot
// attached.
[[nodiscard]] QCoro::Task<bool> importPastedScreenshot(QString fileName, QByteArray bytes);
// The body of an order's card when the order has a screenshot: the screenshot with the order's
// status (compact on a narrow card).
QWidget* createOrderCardBody(QString screenshotUrl, QString status, bool compact, QWidget* parent);
// The order's screenshot in full under the title; completes when the viewer is closed.
[[nodiscard]] QCoro::Task<void> showScreenshot(QString imageUrl, QString title);

} // namespace zomato_screens

} // namespace velmora
