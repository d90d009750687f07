#pragma once

#include "app/core/utils/tax_calculator.h"

#include <QColor>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace velmora {

// The parts a stored bill is shown with on the details page and in the editor.

// "₹" and a whole amount.
QString billRupees(qint64 amount);

// A label on the left and a value on the right (object name valueName when given).
QWidget* billSummaryRow(const QString& left, const QString& right, QWidget* parent,
                        const QString& valueName = QString(),
                        const QColor& valueColor = QColor(0x1A, 0x3A, 0x5C));

// One bill line: its name, the remark in italics under it when not empty, the quantity part
// (a label, or the editor's −/+ control) and "₹" with the line amount on the right.
QWidget* billLineRow(const QString& name, const QString& remark, QWidget* quantity, qint64 amount,
                     QWidget* parent);
QWidget* billLineRow(const QString& name, const QString& remark, const QString& quantity,
                     qint64 amount, QWidget* parent);

QWidget* dottedDivider(QWidget* parent);

// "Cash ₹…" (green) and "Online ₹…" (blue) for the parts above 0.
QWidget* paymentPills(qint64 cash, qint64 online, QWidget* parent);

struct BillSummaryValues {
    qint64 subtotal = 0;
    TaxBreakdown tax;
    qint64 discount = 0;
    qint64 extra = 0;
    qint64 total = 0;
    qint64 cash = 0;
    qint64 online = 0;
};

// Subtotal, the tax rows, the extra charge and the discount when above 0, a dotted divider and
// the total.
void addBillSummaryRows(QVBoxLayout* layout, const BillSummaryValues& values, QWidget* parent);

} // namespace velmora
