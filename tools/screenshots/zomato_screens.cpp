// Delivery-platform orders: the cards on the dashboard's Zomato tab, the card body in each status,
// the add and import sheets, the screenshot viewer and the ImageKit settings page. Screenshots
// are served by the media service's stand-in on this machine.

#include "app/core/services/restaurant_session.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/tables/views/table_dashboard_view.h"
#include "app/features/zomato/bindings/zomato_binding.h"
#include "app/features/zomato/views/add_zomato_order_sheet.h"
#include "app/features/zomato/views/imagekit_settings_page.h"
#include "app/features/zomato/views/import_shared_zomato_sheet.h"
#include "app/features/zomato/widgets/zomato_order_card_body.h"
#include "app/features/zomato/widgets/zomato_screenshot_viewer.h"
#include "app/features/zomato/widgets/zomato_sheet_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/docstore/docstore.h"
#include "platform/media/testing/imagekit_stand_in.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/service_registry.h"
#include "tools/screenshots/admin_session.h"
#include "tools/screenshots/screenshot_registry.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;
using StandIn = velmora::media::testing::ImageKitStandIn;

namespace {

// Stages delivery orders and their pictures for capture, with the images drawn in code and served
// by a local media server. Entries that need pictures start the server first and get back its
// addresses; most then open an admin session for restaurant r1, write orders under that restaurant
// and host a page. Sheets and viewers are opened from short timers, after the entry has returned
// its host, and the settle time has to cover the timers and the image loading. The server and the
// environment variables set here last until the context's finish callbacks run.
const QString kPublicKey = QStringLiteral("public_") + QString(30, QLatin1Char('p'));
// Given both to the local server and, on the configured settings page, to the app through the
// environment, so the two sides hold the same key.
const QString kPrivateKey = QStringLiteral("private_") + QString(32, QLatin1Char('s'));

// A phone screenshot of a delivery order, drawn here.
QByteArray orderScreenshot(int number, const QColor& accent) {
    QImage image(540, 960, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it must be filled before anything is drawn.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 540, 120), accent);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The number sets both the heading and the total, which tells the pictures apart: 2 gives
    // "Order #4402" and a total of 710.
    p.drawText(QRect(30, 30, 480, 60), Qt::AlignVCenter,
               QStringLiteral("Order #%1").arg(4400 + number));
    font.setPixelSize(24);
    font.setBold(false);
    // The painter keeps its own copy of the font, so each change to `font` has to be set again.
    p.setFont(font);
    p.setPen(QColor(0x33, 0x33, 0x33));
    // The empty string leaves a blank line between the dishes and the delivery notes.
    const QStringList lines = {QStringLiteral("2 x Paneer Butter Masala"),
                               QStringLiteral("3 x Butter Naan"),
                               QStringLiteral("1 x Jeera Rice"),
                               QStringLiteral("1 x Gulab Jamun"),
                               QString(),
                               QStringLiteral("Delivery partner: Arjun"),
                               QStringLiteral("Pick-up in 12 min")};
    // This is the baseline of the first line. Seven steps of 56 put the last one at 506, clear of
    // the rule at 620; about two more lines would fit.
    int y = 170;
    for (const QString& line : lines) {
        p.drawText(QPoint(40, y), line);
        y += 56;
    }
    p.fillRect(QRect(30, 620, 480, 2), QColor(0xDD, 0xDD, 0xDD));
    font.setBold(true);
    p.setFont(font);
    p.drawText(QPoint(40, 680), QStringLiteral("Total  \u20B9 %1").arg(640 + number * 35));
    // Painting has to be finished before the image is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The stand-in with one stored screenshot per entry; the addresses, in order.
QStringList serveScreenshots(ScreenshotContext& ctx, int count, QString* endpoint = nullptr) {
    // Created on the heap because it must keep answering after this function returns, while the
    // page loads its images. The finish callback below deletes it.
    auto* standIn = new StandIn(kPrivateKey);
    // Set even when count is 0, so a caller can start the server just for its address.
    if (endpoint) {
        *endpoint = standIn->urlEndpoint();
    }
    standIn->installEnvironment();
    ctx.onFinished([standIn] { delete standIn; });
    const QList<QColor> colours = {QColor(0xE5, 0x39, 0x35), QColor(0xF5, 0x7C, 0x35),
                                   QColor(0x2E, 0x7D, 0x32), QColor(0x61, 0x61, 0x61)};
    QStringList urls;
    for (int i = 0; i < count; ++i) {
        StandIn::StoredFile file;
        file.fileId = QStringLiteral("shot%1").arg(i);
        file.folder = QStringLiteral("/zomato-orders/r1");
        file.name = QStringLiteral("order_%1.png").arg(i);
        file.contentType = QStringLiteral("image/png");
        // The colours repeat after four, so a fifth picture would have the first one's accent but
        // its own order number.
        file.bytes = orderScreenshot(i, colours[i % colours.size()]);
        standIn->addFile(file);
        // The address is the server's endpoint plus the file's own path, and its position in the
        // list is the number in the file name: urls[1] is order_1.png.
        urls.append(standIn->urlEndpoint() + file.filePath());
    }
    return urls;
}

void session(ScreenshotContext& ctx) {
    // Comes first because the lookup below needs a registered RestaurantSession.
    velmora::screenshots::openAdminSession(ctx, "r1");
    velmora::Restaurant restaurant;
    // The same id is written into the path in put(). With another id here, the stored orders would
    // belong to a different restaurant than the current one.
    restaurant.id = "r1";
    restaurant.name = "Spice Route";
    velmora::ui::Registry::find<velmora::RestaurantSession>().currentRestaurant.set(restaurant);
    velmora::TablesBinding::dependencies();
    velmora::ZomatoBinding::dependencies();
}

// Takes the map by value so that it can add the creation time without touching the caller's copy.
void put(ScreenshotContext& ctx, const QString& id, docstore::Map data, int minutesAgo) {
    // Counts back from the real clock, unlike a fixed date, so an order's age stays the same on
    // each run: 30 minutes ago is now minus 1800 seconds.
    data.insert("createdAt", docstore::Value(docstore::Timestamp::fromDateTime(
                                 QDateTime::currentDateTime().addSecs(-60 * minutesAgo))));
    ctx.run(docstore::Firestore::instance().doc("restaurants/r1/tables/" + id).set(data));
}

QWidget* hosted(ScreenshotContext& ctx, QWidget* page) {
    // The host is fetched before the push, as the page goes to the root navigator and not to the
    // host by name.
    auto& host = ctx.navigatorHost();
    // The route hands out a page that already exists, so it can be built just once; a second call
    // would return the same widget.
    velmora::ui::Navigator::root().push({"page", [page] { return page; }});
    return &host;
}

// Builds a paid order with no dishes, so the screenshot stands for its content. The status is
// stored exactly as given, with no check of its spelling.
docstore::Map zomatoOrder(const QString& name, const QString& status, const QString& url) {
    docstore::Map data{{"name", name},
                       {"source", "ZOMATO"},
                       {"zomatoStatus", status},
                       {"isPaid", true},
                       {"items", docstore::Array()}};
    // An order without a picture has no screenshotUrl field at all, rather than an empty one.
    if (!url.isEmpty()) {
        data.insert("screenshotUrl", url);
    }
    return data;
}

} // namespace

VELMORA_SCREENSHOT("zomato_dashboard_tab", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    const QStringList urls = serveScreenshots(ctx, 3);
    session(ctx);
    put(ctx, "z1", zomatoOrder("Zomato 1", "Pending", urls[0]), 30);
    put(ctx, "z2", zomatoOrder("Zomato 2", "Preparing", urls[1]), 20);
    // Lower case on purpose for the data set: the other statuses here start with a capital.
    put(ctx, "z3", zomatoOrder("Zomato 3", "ready", urls[2]), 10);
    // The suffix makes an address that matches no stored file, so this card shows a failed load,
    // while the next one has no address to load.
    put(ctx, "z4", zomatoOrder("Zomato 4", "Pending", urls[0] + "-gone.png"), 5);
    put(ctx, "z5", zomatoOrder("Zomato 5", "Pending", {}), 2);
    auto* view = new velmora::TableDashboardView;
    view->controller().setSelectedTab(velmora::DashboardTab::zomato);
    // Longer than for the other entries, as several pictures are fetched at once.
    ctx.setSettleMs(1500);
    return hosted(ctx, view);
});

VELMORA_SCREENSHOT("zomato_card_bodies", 1100, 560, [](ScreenshotContext& ctx) -> QWidget* {
    // Four pictures for five cards: the fifth is the broken one and needs no file of its own.
    const QStringList urls = serveScreenshots(ctx, 4);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("bodies"));
    page->setStyleSheet(QStringLiteral("QWidget#bodies { background: %1; }")
                            .arg(velmora::AppColors::background.name()));
    auto* grid = new QGridLayout(page);
    const QStringList statuses = {"Pending", "Preparing", "Ready", "Completed", "unknown"};
    for (int i = 0; i < statuses.size(); ++i) {
        auto* card = new QFrame(page);
        card->setObjectName(QStringLiteral("bodyCard"));
        card->setStyleSheet(QStringLiteral("QFrame#bodyCard { background: white; border-radius: "
                                           "12px; }"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(0, 0, 0, 0);
        // Also guards the index: for i = 4 the conditional below takes urls[0] with a suffix and
        // never reads urls[4], which doesn't exist.
        const bool broken = i == 4;
        // Odd positions use the compact form, so Preparing and Completed are compact and the other
        // three are full size.
        column->addWidget(new velmora::ZomatoOrderCardBody(
            broken ? urls[0] + "-missing.png" : urls[i], statuses[i], i % 2 == 1, card));
        auto* label = new QLabel(broken ? QStringLiteral("unknown status, screenshot missing")
                                        : statuses[i] + (i % 2 ? " (compact)" : ""),
                                 page);
        velmora::MyFont::semiBold(velmora::AppColors::muted, 12).applyTo(label);
        grid->addWidget(label, 0, i);
        grid->addWidget(card, 1, i, Qt::AlignTop);
    }
    // Labels are in row 0 and cards in row 1; the empty row 2 takes the spare height and keeps
    // both at the top.
    grid->setRowStretch(2, 1);
    ctx.setSettleMs(1200);
    return page;
});

VELMORA_SCREENSHOT("zomato_add_sheet", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    session(ctx);
    // An empty page serves as the backdrop for the sheet.
    QWidget* host = hosted(ctx, new QWidget);
    // show() takes no host, so it is started after this function has returned and the host can be
    // put on screen. runDetached doesn't wait for it to end.
    QTimer::singleShot(100,
                       [] { velmora::runDetached(velmora::AddZomatoOrderSheet::show(), "Shots"); });
    return host;
});

namespace {

// Opens the add sheet and, once it is shown, gives it a picked screenshot; `busy`: with its
// create button spinning as while the upload runs.
QWidget* addSheetWithPicture(ScreenshotContext& ctx, int number, const QColor& accent, bool busy) {
    session(ctx);
    QWidget* host = hosted(ctx, new QWidget);
    // Everything is captured by value, because both timers fire after this function's arguments
    // are gone.
    QTimer::singleShot(100, [number, accent, busy] {
        velmora::runDetached(velmora::AddZomatoOrderSheet::show(), "Shots");
        // Gives the sheet time to appear. The picture is set about 200 ms after the start, which
        // leaves some 300 of the 500 ms settle time to draw it.
        QTimer::singleShot(100, [number, accent, busy] {
            velmora::AddZomatoOrderSheet* sheet = nullptr;
            // show() hands back no pointer to the sheet, so it is looked for among all the
            // application's widgets. If several are open, the last one found is used.
            for (QWidget* widget : QApplication::allWidgets()) {
                if (auto* found = qobject_cast<velmora::AddZomatoOrderSheet*>(widget)) {
                    sheet = found;
                }
            }
            // With no sheet found, the capture goes on without a picture.
            if (!sheet) {
                return;
            }
            sheet->setPicked(orderScreenshot(number, accent), "order.png");
            // The button is looked up each time, but it is changed just when `busy` is set and the
            // lookup succeeded.
            if (auto* create =
                    sheet->findChild<QPushButton*>(QStringLiteral("createZomatoOrderButton"));
                busy && create) {
                velmora::zomato_sheet::setBusy(create, true, QString());
            }
        });
    });
    ctx.setSettleMs(500);
    return host;
}

} // namespace

VELMORA_SCREENSHOT("zomato_add_sheet_picked", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    // Number 2 shows as "Order #4402" with a total of 710, and no spinner.
    return addSheetWithPicture(ctx, 2, QColor(0xE5, 0x39, 0x35), false);
});

// The create button while the upload runs: its spinner in place of the text.
VELMORA_SCREENSHOT("zomato_add_sheet_uploading", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    return addSheetWithPicture(ctx, 3, QColor(0x2E, 0x7D, 0x32), true);
});

VELMORA_SCREENSHOT("zomato_import_sheet", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    session(ctx);
    // Two waiting orders for the sheet to offer, 8 and 4 minutes old. As text "Zomato 12" sorts
    // before "Zomato 7", by number after it.
    put(ctx, "z7", zomatoOrder("Zomato 7", "Pending", {}), 8);
    put(ctx, "z12", zomatoOrder("Zomato 12", "Pending", {}), 4);
    QWidget* host = hosted(ctx, new QWidget);
    QTimer::singleShot(100, [] {
        // The bytes are a parameter and not a capture. A coroutine copies its parameters into its
        // own frame, so they live until show() is done, while captures would die with this
        // temporary lambda.
        velmora::runDetached(
            [](QByteArray bytes) -> QCoro::Task<void> {
                co_await velmora::ImportSharedZomatoSheet::show("zomato_paste_1.png", bytes);
            }(orderScreenshot(1, QColor(0xF5, 0x7C, 0x35))),
            "Shots");
    });
    ctx.setSettleMs(700);
    return host;
});

VELMORA_SCREENSHOT("zomato_screenshot_viewer", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    const QStringList urls = serveScreenshots(ctx, 1);
    session(ctx);
    QWidget* host = hosted(ctx, new QWidget);
    // The address is copied into the lambda, since the list is gone by the time the timer fires.
    QTimer::singleShot(100, [url = urls[0]] {
        velmora::ZomatoScreenshotViewer::Options options;
        options.imageUrl = url;
        options.title = QStringLiteral("Zomato 3");
        velmora::runDetached(velmora::ZomatoScreenshotViewer::show(options), "Shots");
    });
    ctx.setSettleMs(1000);
    return host;
});

VELMORA_SCREENSHOT("zomato_screenshot_viewer_failed", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       const QStringList urls = serveScreenshots(ctx, 1);
                       session(ctx);
                       QWidget* host = hosted(ctx, new QWidget);
                       QTimer::singleShot(100, [url = urls[0]] {
                           velmora::ZomatoScreenshotViewer::Options options;
                           // Points to a file the server does not have, so the viewer ends in its
                           // failed state. The title is left at its default here.
                           options.imageUrl = url + "-missing.png";
                           velmora::runDetached(velmora::ZomatoScreenshotViewer::show(options),
                                                "Shots");
                       });
                       ctx.setSettleMs(1000);
                       return host;
                   });

VELMORA_SCREENSHOT("imagekit_settings_page", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    session(ctx);
    ctx.setSettleMs(600);
    // The host is fetched before open(), which takes no host of its own.
    QWidget* host = &ctx.navigatorHost();
    velmora::ImageKitSettingsPage::open();
    return host;
});

VELMORA_SCREENSHOT("imagekit_settings_page_configured", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       QString endpoint;
                       // No pictures are needed: a count of 0 starts the server and returns just
                       // its endpoint.
                       serveScreenshots(ctx, 0, &endpoint);
                       // The four variables are set before session() registers the bindings and
                       // before the page opens, so code that reads them at either point sees them.
                       qputenv("VELMORA_IMAGEKIT_ID", "spiceroute");
                       qputenv("VELMORA_IMAGEKIT_PUBLIC_KEY", kPublicKey.toUtf8());
                       qputenv("VELMORA_IMAGEKIT_PRIVATE_KEY", kPrivateKey.toUtf8());
                       qputenv("VELMORA_IMAGEKIT_URL_ENDPOINT", endpoint.toUtf8());
                       // Environment variables belong to the whole process. Left in place, they
                       // would carry over into entries captured later in the same run, such as the
                       // page without settings.
                       ctx.onFinished([] {
                           for (const char* name :
                                {"VELMORA_IMAGEKIT_ID", "VELMORA_IMAGEKIT_PUBLIC_KEY",
                                 "VELMORA_IMAGEKIT_PRIVATE_KEY", "VELMORA_IMAGEKIT_URL_ENDPOINT"}) {
                               qunsetenv(name);
                           }
                       });
                       session(ctx);
                       ctx.setSettleMs(600);
                       QWidget* host = &ctx.navigatorHost();
                       velmora::ImageKitSettingsPage::open();
                       return host;
                   });
