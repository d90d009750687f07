/*
 * Paints an inventory report as a table, either into PDF bytes or through the print dialog. Both
 * entry points find the font and load the header data first, since loading may suspend, and then
 * hand everything to ReportPainter, which paints without waiting. The painter works in points and
 * scales to device units only when measuring or drawing, so one layout serves different
 * resolutions. A vertical cursor, m_y, moves down with each block and returns to zero on a new
 * page.
 */
#include "app/features/inventory_reports/services/inventory_report_pdf_service.h"

#include "app/core/services/restaurant_print_profile_service.h"
#include "app/styles/app_fonts.h"
#include "platform/common/app_error.h"
#include "platform/printing/printer_backend.h"
#include "platform/ui/service_registry.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <memory>

namespace velmora {

namespace {

// Landscape A4 with 20 mm margins, in points.
constexpr double kPageWidth = 841.89;
constexpr double kPageHeight = 595.28;
// 20 mm * 72 / 25.4 = 56.69 points. Taken off both sides, it leaves a printable area of about
// 728.5 by 481.9 points.
constexpr double kMargin = 56.69;
constexpr double kCellPadding = 4;
// Gives 720 / 72 = 10 device units per point, so text and line positions are rounded to a tenth of
// a point at most.
constexpr int kPdfResolution = 720;

const QString kFontAsset = QStringLiteral("assets/fonts/NotoSans-Regular.ttf");

// The report font's family, registered once per process; throws when the asset is missing.
QString reportFontFamily() {
    // Set only after the font was registered. When the load throws, it stays empty and the next
    // call tries again.
    static std::optional<QString> family;
    if (!family) {
        QFile file(bundledAssetsDir() + QStringLiteral("/fonts/NotoSans-Regular.ttf"));
        // An id of -1 stands for a file that can't be opened as well as for data Qt rejects as a
        // font, so both end in the same error below.
        const int id = file.open(QIODevice::ReadOnly)
                           ? QFontDatabase::addApplicationFontFromData(file.readAll())
                           : -1;
        const QStringList families =
            id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            throw AppError(QStringLiteral("Unable to load asset: ") + kFontAsset);
        }
        family = families.first();
    }
    return *family;
}

// The application icon, kept once it loaded; a failed load is tried again next time.
std::optional<QImage> poweredByIcon() {
    static std::optional<QImage> icon;
    if (!icon) {
        // A missing or undecodable file gives a null image, not an error; the report is then
        // painted without the icon.
        QImage image(bundledAssetsDir() + QStringLiteral("/images/app_icon.png"));
        if (!image.isNull()) {
            icon = image;
        }
    }
    return icon;
}

// Everything the page header needs from outside the report, collected before painting starts.
// Either image may be absent, and the layout then gives its space to the text.
struct Header {
    QString restaurantName;
    std::optional<QImage> logo;
    std::optional<QImage> icon;
};

// Month names are English whatever the system language; 1 March 2024 local time gives "01 Mar
// 2024".
QString dayText(const QDateTime& time) {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(time.toLocalTime(), QStringLiteral("dd MMM yyyy"));
}

// Lays the report out in points on the painter's device and paints it, page after page. The
// painter's origin is the top-left corner of the printable area.
class ReportPainter {
public:
    // The painter must already be active, since its device is read here. Painter, report and
    // header are kept as references and have to outlive this object.
    ReportPainter(QPainter& painter, const InventoryReportPdfService::Report& report,
                  const Header& header, QString family)
        : m_painter(painter)
        , m_report(report)
        , m_header(header)
        , m_family(std::move(family))
        , m_paged(dynamic_cast<QPagedPaintDevice*>(painter.device())) {
        // Device units per point: 10 at 720 dpi.
        m_k = painter.device()->logicalDpiY() / 72.0;
        // A paged device reports its printable rectangle without the margins. For other devices
        // the full size counts as the page.
        if (m_paged) {
            const QSizeF area = m_paged->pageLayout().paintRect(QPageLayout::Point).size();
            m_width = area.width();
            m_height = area.height();
        } else {
            m_width = painter.device()->width() / m_k;
            m_height = painter.device()->height() / m_k;
        }
    }

    // The order of the steps is the order on the page, because each one starts at the m_y the one
    // before it left behind.
    void paint() {
        paintHeader();
        if (!m_report.filters.isEmpty()) {
            m_y += 8;
            for (const auto& [label, value] : m_report.filters) {
                paintWrapped(label + QStringLiteral(": ") + value, font(9, false));
                m_y += 2;
            }
        }
        m_y += 12;
        paintTable();
        if (!m_report.summaryLines.isEmpty()) {
            m_y += 12;
            for (const QString& line : m_report.summaryLines) {
                const QFont bold = font(10, true);
                const double height = textHeight(line, bold, m_width);
                // Must come before the rectangle is built, since a page change sets m_y back to 0.
                ensureRoom(height);
                paintText(QRectF(0, m_y, m_width, height), line, bold, Qt::AlignLeft);
                m_y += height + 2;
            }
        }
    }

private:
    // The size stays in points and is not multiplied by m_k, because Qt converts point sizes with
    // the device's resolution itself. Rectangles and pen widths do need the factor.
    QFont font(double points, bool bold) const {
        QFont f(m_family);
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }

    // The height in points of the text wrapped into the width.
    double textHeight(const QString& text, const QFont& f, double width) const {
        // Measured against the painter's own device, so that lines break where they will when
        // drawn. The width goes in as device units and the height comes back in points. The huge
        // box height keeps the text from being limited, and an empty text still counts as one
        // line.
        const QFontMetricsF metrics(f, m_painter.device());
        const QRectF box = metrics.boundingRect(QRectF(0, 0, width * m_k, 1e9),
                                                Qt::TextWordWrap | Qt::AlignLeft, text);
        return std::max(box.height(), metrics.height()) / m_k;
    }

    // Wraps with the same flag as textHeight; if the two differed, the measured height would no
    // longer fit the drawn text.
    void paintText(const QRectF& points, const QString& text, const QFont& f,
                   Qt::Alignment alignment) {
        m_painter.setFont(f);
        m_painter.drawText(scaled(points), Qt::TextWordWrap | alignment, text);
    }

    QRectF scaled(const QRectF& points) const {
        return QRectF(points.x() * m_k, points.y() * m_k, points.width() * m_k,
                      points.height() * m_k);
    }

    void paintWrapped(const QString& text, const QFont& f) {
        const double height = textHeight(text, f, m_width);
        ensureRoom(height);
        paintText(QRectF(0, m_y, m_width, height), text, f, Qt::AlignLeft);
        m_y += height;
    }

    // Fits the image into the box without distortion and centres it. A 200 by 100 image in a 48 by
    // 48 box becomes 48 by 24, placed 12 points below the top of the box.
    void paintImage(const QImage& image, const QRectF& box) {
        const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.x() + (box.width() - fitted.width()) / 2,
                            box.y() + (box.height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        m_painter.drawImage(scaled(target), image);
    }

    // Starts at the top of the first page and does not check for room. The text column lies
    // between the logo, which takes 48 points and a gap of 12, and the icon's 72 points at the
    // right edge.
    void paintHeader() {
        double left = 0;
        double height = 0;
        if (m_header.logo && !m_header.logo->isNull()) {
            paintImage(*m_header.logo, QRectF(0, 0, 48, 48));
            left = 48 + 12;
            height = 48;
        }
        const bool hasIcon = m_header.icon && !m_header.icon->isNull();
        const double right = hasIcon ? 72 : 0;
        // At least one point, so the width used for wrapping never becomes zero or negative on a
        // very narrow device.
        const double columnWidth = std::max(1.0, m_width - left - right);
        double y = 0;
        const auto line = [&](const QString& text, const QFont& f) {
            const double h = textHeight(text, f, columnWidth);
            paintText(QRectF(left, y, columnWidth, h), text, f, Qt::AlignLeft);
            y += h;
        };
        line(m_header.restaurantName, font(16, true));
        y += 4;
        line(m_report.title, font(13, false));
        if (m_report.range) {
            line(QStringLiteral("Date Range: %1 - %2")
                     .arg(dayText(m_report.range->from), dayText(m_report.range->to)),
                 font(10, false));
        }
        if (hasIcon) {
            paintImage(*m_header.icon, QRectF(m_width - 72, 0, 72, 24));
            height = std::max(height, 24.0);
        }
        // The content below starts under the tallest part: with a 48 point logo and 40 points of
        // text, at 48.
        m_y = std::max(height, y);
    }

    // Columns share the width equally; ten of them get about 72.9 points each. Counting at least
    // one avoids a division by zero when there are no headers.
    double columnWidth() const {
        const qsizetype columns = std::max<qsizetype>(1, m_report.headers.size());
        return m_width / double(columns);
    }

    // The cell with the most wrapped lines sets the height for the whole row. The width given to
    // the text must match the padded rectangle in paintRow.
    double rowHeight(const QStringList& cells, const QFont& f) const {
        double height = 0;
        for (const QString& cell : cells) {
            height = std::max(height, textHeight(cell, f, columnWidth() - 2 * kCellPadding));
        }
        return height + 2 * kCellPadding;
    }

    void paintRow(const QStringList& cells, const QFont& f, double height) {
        const double width = columnWidth();
        // Pen width is in device units, so half a point is 5 units at 720 dpi. The text is drawn
        // with the same pen.
        m_painter.setPen(QPen(Qt::black, 0.5 * m_k));
        // The headers decide how many cells are drawn: a shorter row is filled up with empty
        // bordered cells, and cells beyond the last header are left out.
        for (int c = 0; c < m_report.headers.size(); ++c) {
            const QRectF cell(c * width, m_y, width, height);
            m_painter.drawRect(scaled(cell));
            const QString text = c < cells.size() ? cells[c] : QString();
            paintText(cell.adjusted(kCellPadding, kCellPadding, -kCellPadding, -kCellPadding), text,
                      f, Qt::AlignLeft | Qt::AlignTop);
        }
        m_y += height;
    }

    void paintTable() {
        const QFont bold = font(9, true);
        const QFont plain = font(9, false);
        const double headerHeight = rowHeight(m_report.headers, bold);
        ensureRoom(headerHeight);
        paintRow(m_report.headers, bold, headerHeight);
        for (const QStringList& row : m_report.rows) {
            const double height = rowHeight(row, plain);
            // newPage is called only when the row does not fit, and the titles are repeated only
            // if the page really changed. At m_y 470 a row of 20 points would end at 490, past the
            // 481.9 of an A4 page, and so moves on.
            if (m_y + height > m_height && newPage()) {
                // The column titles start every page the table continues on.
                paintRow(m_report.headers, bold, headerHeight);
            }
            paintRow(row, plain, height);
        }
    }

    void ensureRoom(double height) {
        if (m_y + height > m_height) {
            newPage();
        }
    }

    bool newPage() {
        // Refuses at the top of a page, where a new one would offer no more room and leave a blank
        // page behind, and on devices without pages.
        if (m_y <= 0 || !m_paged) {
            return false;
        }
        m_paged->newPage();
        m_y = 0;
        return true;
    }

    QPainter& m_painter;
    const InventoryReportPdfService::Report& m_report;
    const Header& m_header;
    QString m_family;
    // Null when the device has no pages; painting then goes on down the same surface.
    QPagedPaintDevice* m_paged;
    double m_k = 1;
    double m_width = kPageWidth - 2 * kMargin;
    double m_height = kPageHeight - 2 * kMargin;
    // Distance in points from the top of the printable area to the next free position.
    double m_y = 0;
};

QCoro::Task<Header> loadHeader() {
    Header header;
    header.icon = poweredByIcon();
    if (auto* profile = ui::Registry::tryFind<RestaurantPrintProfileService>()) {
        // The logo is read only after this wait, because it may not be loaded before.
        co_await profile->ensureLogoReady();
        header.restaurantName = profile->restaurantName().trimmed();
        header.logo = profile->logoImage();
    }
    // The name was trimmed above, so one made of spaces also gets the fallback, as does a missing
    // profile service.
    if (header.restaurantName.isEmpty()) {
        header.restaurantName = QStringLiteral("Velmora");
    }
    co_return header;
}

// Shared by the PDF and the print dialog, so both start from the same paper size and margins.
printing::PrintPage reportPage() {
    return printing::PrintPage{QSizeF(kPageWidth, kPageHeight), kMargin, kMargin, kMargin, kMargin};
}

} // namespace

// The report is taken by value, so it lives in the coroutine while the header loads. The font
// comes first, which lets a missing asset fail before any waiting.
QCoro::Task<QByteArray> InventoryReportPdfService::buildReportPdf(Report report) {
    const QString family = reportFontFamily();
    const Header header = co_await loadHeader();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before the bytes are returned, so
        // the document is complete by then.
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Velmora"));
        writer.setTitle(report.title);
        const printing::PrintPage page = reportPage();
        writer.setPageLayout(QPageLayout(
            QPageSize(QPageSize::A4), QPageLayout::Landscape,
            QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
            QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer)) {
            throw AppError(QStringLiteral("Could not start the report document."));
        }
        ReportPainter(painter, report, header, family).paint();
        painter.end();
    }
    co_return bytes;
}

QCoro::Task<printing::DialogPrintResult> InventoryReportPdfService::printReport(Report report) {
    const QString family = reportFontFamily();
    const Header header = co_await loadHeader();
    // The print callback owns what it draws with: a shared report and its own copies of header and
    // family. Each call creates a new ReportPainter, which starts again at the top of the page.
    const auto shared = std::make_shared<Report>(std::move(report));
    // Named, not a temporary inside the awaited call (the compiler's coroutines destroy such
    // temporaries twice).
    printing::PagePainter paint = [shared, header, family](QPainter& painter) {
        ReportPainter(painter, *shared, header, family).paint();
    };
    // Read from the shared report, because the parameter has been moved from by now.
    const QString jobName = shared->title;
    const printing::DialogPrintResult result =
        co_await printing::PrinterBackend::instance().printWithDialog(jobName, reportPage(),
                                                                      std::move(paint));
    co_return result;
}

} // namespace velmora
