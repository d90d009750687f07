// The shared screen parts on their own: text styles, the editable title, the message bar, a
// confirmation dialog and the busy layer.

#include "tools/screenshots/screenshot_registry.h"

#include "app/core/widgets/app_messenger.h"
#include "app/core/widgets/editable_text_field.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

using velmora::AppColors;
using velmora::MyFont;
using velmora::screenshots::ScreenshotContext;

namespace {

// The style's properties are wrapped in a QLabel rule before they are applied. The parent owns the
// label.
QLabel* styledLabel(const QString& text, const velmora::ui::TextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { %1 }").arg(style.styleSheet()));
    return label;
}

QWidget* galleryPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("galleryPage"));
    // The rule names the page's object id, so the background applies to the page alone and its
    // labels do not take it on.
    page->setStyleSheet(QStringLiteral("QWidget#galleryPage { background: %1; }")
                            .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(page);
    // No margins here, so the bar reaches the edges; the body below sets its own 24 pixels.
    layout->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QFrame(page);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setStyleSheet(
        QStringLiteral("QFrame#appBar { background: %1; }").arg(AppColors::navy.name()));
    bar->setFixedHeight(56);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(16, 0, 16, 0);
    // The holder is a child of the bar, like the field that edits it, so both are destroyed
    // together.
    auto* holder = new velmora::TextHolder(QStringLiteral("Take Away 4"), bar);
    barLayout->addWidget(new velmora::EditableTextField(holder, {}, bar));
    layout->addWidget(bar);

    // Created without a parent. Adding it to the page's layout further down hands over ownership,
    // while its labels are given the page as their parent directly.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(12);
    body->addWidget(styledLabel(QStringLiteral("Mulish Bold 24 — Tables Dashboard"),
                                MyFont::bold(AppColors::navy, 24), page));
    // The amount has a rupee sign and Indian digit grouping, 1,23,456.50, so the picture also
    // shows whether the font has those glyphs.
    body->addWidget(styledLabel(QStringLiteral("Mulish SemiBold 18 — Kitchen ₹1,23,456.50"),
                                MyFont::semiBold(AppColors::accent, 18), page));
    body->addWidget(
        styledLabel(QStringLiteral("Mulish Regular 14 — Send to Kitchen, 05 Mar 2024, 02:07 PM"),
                    MyFont::regular(14, QColor(0x33, 0x33, 0x33)), page));
    // This style is put together by hand from the Medium family; the other samples use MyFont's
    // helpers.
    body->addWidget(styledLabel(
        QStringLiteral("Mulish Medium 14 — Notify Admin"),
        velmora::ui::TextStyle{MyFont::kMediumFamily, 14, QColor(0x33, 0x33, 0x33), std::nullopt},
        page));
    body->addWidget(styledLabel(QStringLiteral("Red 14 — Printer not connected"),
                                MyFont::semiBold(AppColors::error, 14), page));
    // Takes up the spare height, so the samples stay together at the top.
    body->addStretch(1);
    layout->addLayout(body, 1);
    return page;
}

} // namespace

VELMORA_SCREENSHOT("gallery_text_styles", 800, 480, [](ScreenshotContext& ctx) -> QWidget* {
    auto& host = ctx.navigatorHost();
    // The page is pushed before the message is shown, since the message call names no host or page
    // of its own.
    host.navigator().push({QStringLiteral("gallery"), [] { return galleryPage(); }});
    velmora::AppMessenger::show(QStringLiteral("Order sent"),
                                QStringLiteral("Table 3 was sent to the kitchen."));
    return &host;
});

VELMORA_SCREENSHOT("gallery_editing_title", 480, 120, [](ScreenshotContext&) -> QWidget* {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setStyleSheet(
        QStringLiteral("QFrame#appBar { background: %1; }").arg(AppColors::navy.name()));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(16, 0, 16, 0);
    auto* holder = new velmora::TextHolder(QStringLiteral("Take Away 4"), bar);
    auto* field = new velmora::EditableTextField(holder, {}, bar);
    layout->addWidget(field);
    // Switches the field from showing its title to editing it. Without this call the picture would
    // match the bar in galleryPage.
    field->toggle();
    return bar;
});

VELMORA_SCREENSHOT("gallery_confirm_dialog", 800, 480, [](ScreenshotContext& ctx) -> QWidget* {
    auto& host = ctx.navigatorHost();
    host.navigator().push({QStringLiteral("gallery"), [] { return galleryPage(); }});
    velmora::ui::ConfirmDialogOptions options;
    options.title = QStringLiteral("Delete table?");
    options.message = QStringLiteral("Table 5 and its open order will be removed.");
    options.confirmLabel = QStringLiteral("Delete");
    // Marks the confirm action as one that removes data, so the dialog can style it accordingly.
    options.destructive = true;
    // The dialog stays open; the task is dropped with the screen.
    [[maybe_unused]] auto task = velmora::ui::showConfirmDialog(options);
    return &host;
});

VELMORA_SCREENSHOT("gallery_busy_layer", 480, 320, [](ScreenshotContext&) -> QWidget* {
    auto* page = galleryPage();
    // A child of the page, so it lies over the page's content and is deleted with it. It is added
    // after the page is complete.
    auto* overlay = new velmora::ui::BusyOverlay(page);
    overlay->setBusy(true);
    return page;
});
