/*
 * Lays out one bill as a single receipt page, from top to bottom, and writes it as a PDF. Pen
 * keeps a running y position in points that each drawing step builds on, and scales to device
 * units at the moment of drawing, which lets paint work at any resolution. buildPdf and
 * fitPageToContent share writeReceiptPdf: the first keeps the bytes, the second keeps the drawn
 * height and stores a new page height in the inputs. For a page cut to its content,
 * fitPageToContent therefore has to run before buildPdf on the same inputs. The font family is
 * loaded once, shared through fontFamily, and a failed load ends in an AppError.
 */
#include "app/features/transactions/services/receipt_document.h"

#include "app/core/utils/tax_calculator.h"
#include "app/styles/app_fonts.h"
#include "platform/common/app_error.h"
#include "platform/dates/date_format.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace velmora {

namespace {

// Points in one millimetre, about 2.835, so that 68 * kMm below comes to about 192.76 points.
constexpr double kMm = ReceiptPageFormat::kPointsPerMm;

// Sizes of one receipt width, in points.
struct Sizes {
    // The int fields are font sizes; the double fields are lengths on the page.
    int base;
    int small;
    int name;
    int total;
    int tableHeader;
    int itemRow;
    // Added both above and below each item row, so two neighbouring rows are twice this far apart.
    double itemSpace;
    // The three number columns have fixed widths; the item name gets whatever the roll leaves
    // over.
    double qtyWidth;
    double rateWidth;
    double amtWidth;
    // The widest a header logo may become; headerLogoBox derives its narrower limits from it as
    // well.
    double logoReference;
    // Side of the square box the picture is fitted into; qr below works the same way.
    double productLogo;
    double qr;
};

// The braces fill Sizes by position, so a field added or moved there needs the same change in both
// lists here. The fixed columns take 18 + 32 + 36 = 86 points on the narrow roll and 22 + 38 + 42
// = 102 on the other.
Sizes sizesFor(bool narrow) {
    if (narrow) {
        return {7, 6, 10, 10, 6, 7, 2, 18, 32, 36, 48 * kMm, 22, 28 * kMm};
    }
    return {8, 7, 12, 11, 7, 8, 3, 22, 38, 42, 68 * kMm, 28, 32 * kMm};
}

// Reads a loosely typed item field. Numbers are taken as they are, text is trimmed and parsed ("
// 12.5 " gives 12.5), and anything else, a missing value included, gives the fallback.
double numberOf(const docstore::Value& value, double fallback) {
    if (value.isNumber()) {
        return value.toDouble();
    }
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(parsed) ? parsed : fallback;
    }
    return fallback;
}

// Draws in points on a device of any resolution: every length is multiplied by k.
class Pen {
public:
    // One point is 1/72 inch, so the scale is the device's dpi over 72: a 720 dpi writer gives k =
    // 10. Loading the font family here means that constructing a Pen can throw.
    Pen(QPainter& painter, double width)
        : m_painter(painter)
        , m_k(painter.device()->logicalDpiY() / 72.0)
        , m_width(width)
        , m_family(ReceiptDocument::fontFamily()) {}

    double y() const { return m_y; }
    double width() const { return m_width; }
    void gap(double points) { m_y += points; }

    // The size stays in points and isn't multiplied by k, because Qt applies the device's
    // resolution to point sizes itself; scaling here would count it twice.
    QFont font(int size, bool bold) const {
        QFont f(m_family);
        f.setPointSizeF(size);
        f.setBold(bold);
        f.setStyleStrategy(QFont::PreferOutline);
        return f;
    }
    // Measured against the painter's own device. Without it the metrics would be those of the
    // screen, and dividing them by m_k would give wrong heights and widths.
    QFontMetricsF metrics(const QFont& f) const { return QFontMetricsF(f, m_painter.device()); }
    // Height of one text line in points.
    double lineHeight(const QFont& f) const { return metrics(f).height() / m_k; }
    double textWidth(const QFont& f, const QString& text) const {
        return metrics(f).horizontalAdvance(text) / m_k;
    }

    // One line of text in a cell [x, x + w) at the current y, aligned left, right or centred.
    void text(const QString& value, const QFont& f, double x, double w, Qt::Alignment align) {
        // y stays where it is, so several cells can be drawn side by side on one row; the caller
        // then moves down with gap.
        m_painter.setFont(f);
        m_painter.setPen(Qt::black);
        const QRectF rect(x * m_k, m_y * m_k, w * m_k, lineHeight(f) * m_k);
        m_painter.drawText(rect, static_cast<int>(align | Qt::AlignTop) | Qt::TextSingleLine,
                           value);
    }
    // A full-width line of text, then down by its height.
    void line(const QString& value, const QFont& f, Qt::Alignment align) {
        text(value, f, 0, m_width, align);
        m_y += lineHeight(f);
    }
    // Up to maxLines lines of value wrapped in [x, x + w); returns the height used.
    double wrapped(const QString& value, const QFont& f, double x, double w, int maxLines) {
        // Like text, this leaves y alone, so the number cells of the same row can still be drawn
        // level with the first line of the name.
        QTextLayout layout(value, f, m_painter.device());
        QTextOption option;
        // Breaks between words where it can, and inside a word that is wider than the cell, so one
        // long word can't run into the next column.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        double height = 0;
        QList<QTextLine> lines;
        // Text beyond maxLines gets no line and so isn't drawn; no ellipsis marks the cut.
        for (int i = 0; i < maxLines; ++i) {
            QTextLine l = layout.createLine();
            if (!l.isValid()) {
                break;
            }
            // The width decides how much text the line takes, so it has to be set before the
            // height is read and before the next line is created.
            l.setLineWidth(w * m_k);
            // Relative to the top of the block; the draw call below adds the cell's x and the
            // current y.
            l.setPosition(QPointF(0, height * m_k));
            height += l.height() / m_k;
            lines.append(l);
        }
        layout.endLayout();
        m_painter.setPen(Qt::black);
        layout.draw(&m_painter, QPointF(x * m_k, m_y * m_k));
        return height;
    }
    void divider(double thickness) {
        // Four points of space on either side of the rule, so a 0.6 point divider moves y down by
        // 8.6.
        m_y += 4;
        m_painter.fillRect(QRectF(0, m_y * m_k, m_width * m_k, thickness * m_k), Qt::black);
        m_y += thickness + 4;
    }
    void image(const QImage& picture, double boxWidth, double boxHeight) {
        // Keeps the proportions, so one side may stay shorter than the box. A 200 x 100 picture in
        // a 28 x 28 box becomes 28 x 14, with 7 points blank above and below.
        const QSizeF fitted =
            QSizeF(picture.size()).scaled(QSizeF(boxWidth, boxHeight), Qt::KeepAspectRatio);
        const double x = (m_width - fitted.width()) / 2;
        const double top = m_y + (boxHeight - fitted.height()) / 2;
        m_painter.drawImage(QRectF(x * m_k, top * m_k, fitted.width() * m_k, fitted.height() * m_k),
                            picture);
        // Moves by the full box height, not the fitted one, so the layout below doesn't depend on
        // the picture's shape.
        m_y += boxHeight;
    }

private:
    QPainter& m_painter;
    // Device units per point.
    double m_k;
    double m_width;
    QString m_family;
    // Points from the top of the printable area. It ends up as the drawn height that paint
    // returns.
    double m_y = 0;
};

QString amountText(double amount) {
    return (amount < 0 ? QStringLiteral("-\u20B9") : QStringLiteral("\u20B9")) +
           ReceiptDocument::formatMoney(amount);
}

} // namespace

QString ReceiptDocument::fontFamily() {
    // Filled only after a successful load, so a call that throws leaves it empty and the next call
    // tries again.
    static std::optional<QString> family;
    if (!family) {
        const QString path = bundledAssetsDir() + QStringLiteral("/fonts/NotoSans-Regular.ttf");
        QFile file(path);
        // A file that can't be opened and data that isn't a usable font both end as -1, and so in
        // the same error below.
        const int id = file.open(QIODevice::ReadOnly)
                           ? QFontDatabase::addApplicationFontFromData(file.readAll())
                           : -1;
        const QStringList families =
            id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            throw AppError(
                QStringLiteral("Unable to load asset: assets/fonts/NotoSans-Regular.ttf"));
        }
        family = families.first();
    }
    return *family;
}

QString ReceiptDocument::formatMoney(double amount) {
    return QString::number(std::abs(amount), 'f', 2);
}

QString ReceiptDocument::formatInvoiceNumber(const std::optional<QString>& billId,
                                             const QDateTime& now) {
    // An id of nothing but spaces counts as no id.
    const QString id = billId.value_or(QString()).trimmed();
    if (id.isEmpty()) {
        return now.toString(QStringLiteral("HHmm"));
    }
    // The prefix test is case-sensitive: "bill-0007" doesn't match and is shortened to "0007".
    if (id.startsWith(QLatin1String("BILL-"))) {
        return id;
    }
    // right returns the whole text when it has fewer than four characters, so short ids are kept
    // complete.
    return id.right(4).toUpper();
}

QString ReceiptDocument::sanitizeFileNamePart(const QString& part) {
    QString result = part;
    // These characters aren't allowed in Windows file names; the slash would also split the name
    // into folders elsewhere.
    for (const QChar c : QStringLiteral("<>:\"/\\|?*")) {
        result.replace(c, QLatin1Char('_'));
    }
    // Tabs and line breaks count as spaces too, and a run of them becomes one space. Trimming
    // comes last, to remove the space such a run leaves at either end.
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    result.replace(spaces, QStringLiteral(" "));
    return result.trimmed();
}

QString ReceiptDocument::buildReceiptPdfFileName(const FoodBillPdfData& data) {
    const QString customer = sanitizeFileNamePart(data.receiptCustomerName());
    QString number = sanitizeFileNamePart(data.billId.value_or(QString()).trimmed());
    if (number.isEmpty()) {
        number = QStringLiteral("receipt");
    }
    if (customer.isEmpty()) {
        return number + QStringLiteral(".pdf");
    }
    return customer + QStringLiteral(" - ") + number + QStringLiteral(".pdf");
}

// Picks limits by the logo's shape, fills the width limit, then shrinks to the height limit with
// the proportions kept. On the narrow roll a 240 x 200 logo has r = 1.2, so the width limit is
// min(68.03, 78) = 68.03 and the height becomes 56.69.
QSizeF ReceiptDocument::headerLogoBox(const QSizeF& logoSize, bool narrow) {
    const double a = sizesFor(narrow).logoReference;
    const double w = logoSize.width();
    const double h = logoSize.height();
    // Without a usable size there is no ratio to work with, and h = 0 would divide by zero below.
    if (w <= 0 || h <= 0) {
        return {a / 2, 60};
    }
    const double r = w / h;
    double maxWidth = a / 2;
    double maxHeight = 84;
    // Exactly 1.5 counts as wide and may use the full reference width; exactly 0.8 falls to the
    // tall limits set above, half that width and 84 points high.
    if (r >= 1.5) {
        maxWidth = a;
        maxHeight = 120;
    } else if (r > 0.8) {
        maxWidth = std::min(a / 2, 78.0);
        maxHeight = 78;
    }
    double width = maxWidth;
    double height = width / r;
    if (height > maxHeight) {
        height = maxHeight;
        width = height * r;
    }
    if (width > a) {
        width = a;
        height = a / r;
    }
    if (height > 120) {
        height = 120;
        width = 120 * r;
    }
    return {width, height};
}

printing::PrintPage ReceiptDocument::printPageOf(const ReceiptPageFormat& format) {
    // Filled by position as top, bottom, left, right, which is a different order from the
    // QMarginsF used for the PDF.
    return {QSizeF(format.width, format.height), format.marginTop, format.marginBottom,
            format.marginLeft, format.marginRight};
}

// Draws strictly downwards and starts no second page, so the page height has to suit the content
// beforehand. The height itself isn't read here; only the page width and side margins affect the
// layout.
double ReceiptDocument::paint(QPainter& painter, const ReceiptInputs& inputs) {
    const FoodBillPdfData& data = inputs.data;
    const bool narrow = inputs.printerType == PosPrinterType::narrow58;
    const Sizes s = sizesFor(narrow);
    const double width = inputs.page.width - inputs.page.marginLeft - inputs.page.marginRight;
    Pen pen(painter, width);
    const QDateTime printedAt = data.createdAt.value_or(inputs.now);

    // Header.
    const ReceiptHeader& header = inputs.header;
    // A usable logo takes the place of the restaurant name; a null image falls back to the name
    // like a missing one.
    if (inputs.includeLogos && header.headerLogo && !header.headerLogo->isNull()) {
        const QSizeF box = headerLogoBox(QSizeF(header.headerLogo->size()), narrow);
        pen.image(*header.headerLogo, box.width(), box.height());
        pen.gap(10);
    } else {
        const QString name = header.restaurantName.trimmed().isEmpty()
                                 ? QString::fromLatin1(kFallbackRestaurantName)
                                 : header.restaurantName.trimmed();
        pen.line(name, pen.font(s.name, true), Qt::AlignHCenter);
        pen.gap(4);
    }
    const QString address = header.address.trimmed().isEmpty()
                                ? QString::fromLatin1(kFallbackAddress)
                                : header.address.trimmed();
    const QString phones = header.phonesLine.trimmed().isEmpty()
                               ? QString::fromLatin1(kFallbackPhones)
                               : header.phonesLine.trimmed();
    pen.line(address, pen.font(s.small, false), Qt::AlignHCenter);
    pen.line(phones, pen.font(s.small, false), Qt::AlignHCenter);
    pen.gap(6);

    const QFont base = pen.font(s.base, false);
    const QFont baseBold = pen.font(s.base, true);
    pen.line(data.receiptCustomerLabelLine(), base, Qt::AlignLeft);
    pen.gap(4);

    const QString dateText =
        QStringLiteral("Date ") + printedAt.toString(QStringLiteral("dd/MM/yyyy"));
    const double dateWidth = pen.textWidth(base, dateText);
    // An id-less bill gets its number from printedAt, so it agrees with the time printed below.
    const QString billText =
        QStringLiteral("Bill ID: ") + formatInvoiceNumber(data.billId, printedAt);
    // On a narrow roll the two do not fit side by side with a clear gap: the date goes on the
    // next line, at the right, rather than touching the bill number.
    constexpr double kGap = 8;
    if (pen.textWidth(baseBold, billText) + kGap + dateWidth <= width) {
        // The cell stops kGap before the date, the same room the condition has just checked.
        pen.text(billText, baseBold, 0, width - dateWidth - kGap, Qt::AlignLeft);
        pen.text(dateText, base, width - dateWidth, dateWidth, Qt::AlignRight);
        // text doesn't move y, so the row is closed here by the taller of its two fonts.
        pen.gap(std::max(pen.lineHeight(base), pen.lineHeight(baseBold)));
    } else {
        pen.line(billText, baseBold, Qt::AlignLeft);
        pen.line(dateText, base, Qt::AlignRight);
    }
    pen.line(dates::formatDate(printedAt, QStringLiteral("hh:mm a")), pen.font(s.small, false),
             Qt::AlignRight);
    pen.gap(8);

    // Item table.
    const double itemWidth = width - s.qtyWidth - s.rateWidth - s.amtWidth;
    // The columns run on from each other, so the amount column ends exactly at the right edge of
    // the printable width.
    const double qtyX = itemWidth;
    const double rateX = qtyX + s.qtyWidth;
    const double amtX = rateX + s.rateWidth;
    pen.divider(0.6);
    {
        const QFont f = pen.font(s.tableHeader, true);
        pen.gap(2);
        pen.text(QStringLiteral("ITEM"), f, 0, itemWidth, Qt::AlignLeft);
        pen.text(QStringLiteral("QTY"), f, qtyX, s.qtyWidth, Qt::AlignRight);
        pen.text(QStringLiteral("RATE"), f, rateX, s.rateWidth, Qt::AlignRight);
        pen.text(QStringLiteral("AMT"), f, amtX, s.amtWidth, Qt::AlignRight);
        pen.gap(pen.lineHeight(f) + 2);
    }
    pen.divider(0.6);
    const QFont row = pen.font(s.itemRow, false);
    const QFont rowBold = pen.font(s.itemRow, true);
    for (const docstore::Map& item : data.items) {
        // A missing or null name prints "-", while an empty text stays blank; a value of another
        // type is shown in its debug form.
        const docstore::Value nameValue = item.value(QStringLiteral("name"));
        const QString name = nameValue.isNull() ? QStringLiteral("-")
                                                : (nameValue.isString() ? nameValue.toString()
                                                                        : nameValue.debugString());
        // Cuts towards zero instead of rounding, so 2.7 prints as 2. A missing or unreadable
        // quantity counts as 1, a missing price as 0.
        const qint64 qty =
            static_cast<qint64>(std::trunc(numberOf(item.value(QStringLiteral("qty")), 1)));
        const double price = numberOf(item.value(QStringLiteral("price")), 0);
        pen.gap(s.itemSpace);
        // Two points narrower than its column, to keep a full line of text off the quantity.
        const double nameHeight = pen.wrapped(name, row, 0, itemWidth - 2, 3);
        pen.text(QString::number(qty), row, qtyX, s.qtyWidth, Qt::AlignRight);
        pen.text(formatMoney(price), row, rateX, s.rateWidth, Qt::AlignRight);
        // Uses the cut quantity, so the row adds up as printed: 40.00 x 2 = 80.00, not 40 x 2.7.
        pen.text(formatMoney(price * static_cast<double>(qty)), rowBold, amtX, s.amtWidth,
                 Qt::AlignRight);
        // The row is as high as the wrapped name, but at least one line, so the numbers don't
        // overlap the next row.
        pen.gap(std::max(nameHeight, pen.lineHeight(rowBold)) + s.itemSpace);
    }
    pen.divider(0.6);

    // Amounts.
    const auto amountRow = [&](const QString& label, double amount) {
        pen.gap(2);
        const QString value = amountText(amount);
        pen.text(label, base, 0, width / 2, Qt::AlignLeft);
        pen.text(value, base, width / 2, width / 2, Qt::AlignRight);
        pen.gap(pen.lineHeight(base) + 2);
    };
    // The subtotal, taxes and total are printed as the bill gives them and aren't recomputed from
    // the rows above.
    amountRow(QStringLiteral("Subtotal"), data.subtotal);
    // Both the rate and the amount have to be positive; a rate whose tax came to 0 prints no row.
    if (data.cgstPercentage > 0 && data.cgstAmount > 0) {
        amountRow(QStringLiteral("CGST @ ") + TaxCalculator::formatPercent(data.cgstPercentage) +
                      QStringLiteral("%"),
                  data.cgstAmount);
    }
    if (data.sgstPercentage > 0 && data.sgstAmount > 0) {
        amountRow(QStringLiteral("SGST @ ") + TaxCalculator::formatPercent(data.sgstPercentage) +
                      QStringLiteral("%"),
                  data.sgstAmount);
    }
    if (data.discount > 0) {
        // The discount is held as a positive number and negated here so that it prints with a
        // minus.
        amountRow(QStringLiteral("Discount"), -data.discount);
    }
    if (data.extra > 0) {
        amountRow(QStringLiteral("Extra"), data.extra);
    }

    pen.divider(1.0);
    {
        const QFont f = pen.font(s.total, true);
        pen.text(QStringLiteral("TOTAL"), f, 0, width / 2, Qt::AlignLeft);
        pen.text(QStringLiteral("\u20B9 ") + formatMoney(data.total), f, width / 2, width / 2,
                 Qt::AlignRight);
        pen.gap(pen.lineHeight(f));
    }
    pen.divider(1.0);

    // The outer test keeps the extra gap out when there is no payment row to follow it.
    if (data.cashAmount > 0 || data.onlineAmount > 0) {
        pen.gap(4);
        if (data.cashAmount > 0) {
            amountRow(QStringLiteral("Cash"), data.cashAmount);
        }
        if (data.onlineAmount > 0) {
            amountRow(QStringLiteral("Online"), data.onlineAmount);
        }
    }

    pen.gap(10);
    pen.divider(0.6);
    pen.gap(8);
    pen.line(QStringLiteral("Powered By"), pen.font(s.small, false), Qt::AlignHCenter);
    if (inputs.includeLogos && header.productLogo && !header.productLogo->isNull()) {
        pen.gap(4);
        pen.image(*header.productLogo, s.productLogo, s.productLogo);
    }
    pen.gap(2);
    pen.line(QStringLiteral("Velmora"), baseBold, Qt::AlignHCenter);

    // Drawn last and controlled by its own flag, so it can appear without the logos.
    if (inputs.includeQr && header.paymentQr && !header.paymentQr->isNull()) {
        pen.gap(8);
        pen.image(*header.paymentQr, s.qr, s.qr);
    }
    return pen.y();
}

namespace {

// Writes the receipt as a one-page PDF into bytes; returns the height drawn, in points.
double writeReceiptPdf(const ReceiptInputs& inputs, QByteArray& bytes) {
    ReceiptDocument::fontFamily(); // a missing font fails the build before anything is drawn
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    double drawn = 0;
    {
        QPdfWriter writer(&buffer);
        // Makes Pen's scale exactly 10 device units per point.
        writer.setResolution(720);
        writer.setCreator(QStringLiteral("Velmora"));
        writer.setTitle(ReceiptDocument::buildReceiptPdfFileName(inputs.data));
        // ExactMatch keeps the roll's own size; a looser match could replace it with a standard
        // paper size close to it.
        const QPageSize size(QSizeF(inputs.page.width, inputs.page.height), QPageSize::Point,
                             QString(), QPageSize::ExactMatch);
        // The margins put the painter's origin at the top-left of the printable area, which is
        // where paint starts counting.
        writer.setPageLayout(
            QPageLayout(size, QPageLayout::Portrait,
                        QMarginsF(inputs.page.marginLeft, inputs.page.marginTop,
                                  inputs.page.marginRight, inputs.page.marginBottom),
                        QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer)) {
            throw AppError(QStringLiteral("Could not start the receipt document."));
        }
        drawn = ReceiptDocument::paint(painter, inputs);
        // Ending the painter completes the PDF, so it has to happen before the bytes are used.
        painter.end();
    }
    return drawn;
}

} // namespace

QByteArray ReceiptDocument::buildPdf(const ReceiptInputs& inputs) {
    QByteArray bytes;
    // The page height is taken as it stands, whether fitted or still an estimate.
    writeReceiptPdf(inputs, bytes);
    return bytes;
}

void ReceiptDocument::fitPageToContent(ReceiptInputs& inputs) {
    // Measured on the same PDF device the receipt is written to (its metrics are the ones the
    // lines are laid out with).
    QByteArray scratch;
    // The drawn height doesn't depend on the current page height, so an estimate will do here, but
    // the page width, side margins, pictures and flags must already be final.
    const double drawn = writeReceiptPdf(inputs, scratch);
    const double slack = 2 * ReceiptPageFormat::kPointsPerMm;
    // paint counts from below the top margin, so both margins are added back, plus 2 mm, about
    // 5.67 points.
    inputs.page.height = inputs.page.marginTop + drawn + slack + inputs.page.marginBottom;
}

} // namespace velmora
