/*
 * Builds the small widgets a stored bill is drawn with and stacks the amounts into a summary. The
 * row functions return a new widget that belongs to the given parent, and the caller places it in
 * a layout. addBillSummaryRows does that placing itself, going from the subtotal through tax,
 * extra and discount to the total. Amounts are shown as passed in, so nothing here checks that
 * they add up. The object names set on the labels let other code find a value inside the finished
 * page.
 */
#include "app/features/transactions/views/bill_summary_rows.h"

#include "app/features/transactions/views/unified_billing_dialog.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kBlue(0x1E, 0x88, 0xE5);

class DottedLine : public QWidget {
public:
    explicit DottedLine(QWidget* parent)
        : QWidget(parent) {
        // The line is drawn at half the height, 9 / 2 = 4, which leaves four pixels free above and
        // below it.
        setFixedHeight(9);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(QColor(0x9A, 0xA3, 0xB5), 1, Qt::DotLine));
        p.drawLine(0, height() / 2, width(), height() / 2);
    }
};

QLabel* pill(const QString& text, const QColor& color, const QString& name, QWidget* parent) {
    auto* label = AppStyle::label(text, MyFont::semiBold(color, 13), parent);
    label->setObjectName(name);
    // setStyleSheet replaces the whole sheet, so the pill's rule is appended to what the label
    // already has. The arg call applies to the new literal alone and does not touch a percent sign
    // in the existing sheet.
    label->setStyleSheet(label->styleSheet() +
                         QStringLiteral("QLabel { background: %1; border-radius: 12px; "
                                        "padding: 4px 12px; }")
                             .arg(AppStyle::rgba(color, 28)));
    return label;
}

} // namespace

// Digits are not grouped: 12500 gives "₹12500". A negative amount would put its minus after the
// sign, as in "₹-20", so the discount row passes a positive amount and writes the minus itself.
QString billRupees(qint64 amount) {
    return QStringLiteral("\u20B9") + QString::number(amount);
}

QWidget* billSummaryRow(const QString& left, const QString& right, QWidget* parent,
                        const QString& valueName, const QColor& valueColor) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(AppStyle::label(left, MyFont::regular(14, AppColors::bodyText), w));
    // The stretch takes the spare width and so pushes the value to the right edge.
    h->addStretch(1);
    QLabel* value = AppStyle::label(right, MyFont::semiBold(valueColor, 14), w);
    value->setObjectName(valueName);
    h->addWidget(value);
    return w;
}

QWidget* billLineRow(const QString& name, const QString& remark, QWidget* quantity, qint64 amount,
                     QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("billLine"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel* title = AppStyle::label(name, MyFont::semiBold(AppColors::navy, 14), w);
    title->setObjectName(QStringLiteral("lineName"));
    title->setWordWrap(true);
    text->addWidget(title);
    if (!remark.isEmpty()) {
        QLabel* note = AppStyle::label(remark, MyFont::regular(12, AppColors::muted), w);
        // font() hands out a copy, so the italic version has to be set back on the label.
        QFont italic = note->font();
        italic.setItalic(true);
        note->setFont(italic);
        note->setObjectName(QStringLiteral("lineRemark"));
        text->addWidget(note);
    }
    // The text column gets the spare width, so a long name wraps there while quantity and amount
    // keep their place on the right.
    h->addLayout(text, 1);
    // The row takes over the quantity widget, wherever it was parented before, and deletes it with
    // itself. It must not be null.
    quantity->setParent(w);
    h->addWidget(quantity);
    QLabel* value = AppStyle::label(billRupees(amount), MyFont::semiBold(AppColors::navy, 14), w);
    value->setObjectName(QStringLiteral("lineAmount"));
    // With right alignment, the minimum width lines up the amounts of rows below each other until
    // one needs more than 70 pixels.
    value->setMinimumWidth(70);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(value);
    return w;
}

QWidget* billLineRow(const QString& name, const QString& remark, const QString& quantity,
                     qint64 amount, QWidget* parent) {
    // The label starts as a child of parent and is moved into the row by the other overload.
    QLabel* qty = AppStyle::label(quantity, MyFont::regular(14, AppColors::bodyText), parent);
    qty->setObjectName(QStringLiteral("lineQty"));
    return billLineRow(name, remark, qty, amount, parent);
}

QWidget* dottedDivider(QWidget* parent) {
    return new DottedLine(parent);
}

// With both amounts at 0 or below the result is still a widget, just one without pills.
QWidget* paymentPills(qint64 cash, qint64 online, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    if (cash > 0) {
        h->addWidget(pill(QStringLiteral("Cash ") + billRupees(cash), kGreen,
                          QStringLiteral("cashPill"), w));
    }
    if (online > 0) {
        h->addWidget(pill(QStringLiteral("Online ") + billRupees(online), kBlue,
                          QStringLiteral("onlinePill"), w));
    }
    h->addStretch(1);
    return w;
}

// The cash and online parts of values are not shown here; paymentPills draws those. A discount of
// 20 appears as "-₹20", and a discount or extra of 0 adds no row.
void addBillSummaryRows(QVBoxLayout* layout, const BillSummaryValues& values, QWidget* parent) {
    layout->addWidget(billSummaryRow(QStringLiteral("Subtotal"), billRupees(values.subtotal),
                                     parent, QStringLiteral("subtotalValue")));
    layout->addWidget(makeTaxSummaryRows(values.tax, 8, parent));
    if (values.extra > 0) {
        layout->addWidget(billSummaryRow(QStringLiteral("Extra"), billRupees(values.extra), parent,
                                         QStringLiteral("extraValue")));
    }
    if (values.discount > 0) {
        layout->addWidget(billSummaryRow(QStringLiteral("Discount"),
                                         QStringLiteral("-") + billRupees(values.discount), parent,
                                         QStringLiteral("discountValue"), kGreen));
    }
    layout->addWidget(dottedDivider(parent));
    layout->addWidget(billSummaryRow(QStringLiteral("Total"), billRupees(values.total), parent,
                                     QStringLiteral("totalValue")));
}

} // namespace velmora
