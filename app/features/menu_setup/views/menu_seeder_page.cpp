/*
 * Draws one preset import and its progress. The constructor builds every widget once; afterwards
 * refresh() shows, hides and relabels them from the state of MenuSeederController, which owns the
 * preset, the flags, the counters and the log. Between full refreshes two narrower signals append
 * a log line or update the counters. The buttons change no widget directly: they start a
 * controller coroutine and its signals bring the result back. The preset picker is a static dialog
 * that is handed to the controller as a callback, so the controller decides when to ask.
 */
#include "app/features/menu_setup/views/menu_seeder_page.h"

#include "app/features/menu_setup/widgets/setup_icons.h"
#include "app/features/menu_setup/widgets/setup_page_layout.h"
#include "app/features/menu_setup/widgets/setup_page_style.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/navigator.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Builds a tinted box with a number above its caption. The box is returned for the layout, and the
// number's label goes out through value so that showCounters() can update it later; value must not
// be null.
QWidget* counter(const QString& caption, const QColor& color, QLabel** value) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("counter"));
    QColor fill = color;
    fill.setAlphaF(0.08);
    // HexArgb keeps the alpha in the colour's text; the default name() would drop it and paint a
    // solid box. An alpha of 0.08 is written as 14 in hex, giving #14rrggbb.
    box->setStyleSheet(QStringLiteral("QFrame#counter { background: %1; border-radius: 12px; }")
                           .arg(fill.name(QColor::HexArgb)));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    *value = new QLabel(QStringLiteral("0"));
    (*value)->setAlignment(Qt::AlignCenter);
    (*value)->setStyleSheet(MyFont::bold(color, 30).styleSheet());
    auto* label = new QLabel(caption);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(MyFont::semiBold(color, 13).styleSheet());
    layout->addWidget(*value);
    layout->addWidget(label);
    return box;
}

} // namespace

// The id is copied into the function that creates the page, so it stays valid whenever the
// navigator calls it.
void MenuSeederPage::open(const QString& presetId) {
    ui::Navigator::root().push(
        {QStringLiteral("menu_seeder"), [presetId] { return new MenuSeederPage(presetId); }});
}

// The dialog hands its answer back as a QVariant: a card closes it with its preset's id, Cancel
// with an invalid value. The coroutine waits for that and turns it into an optional id.
QCoro::Task<std::optional<QString>> MenuSeederPage::showPresetMenuPicker() {
    std::function<QWidget*()> build = []() -> QWidget* {
        // The route's id is read while the dialog's content is being built. The cards and Cancel
        // use it to close this very dialog rather than whichever route is on top when they are
        // clicked.
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("presetPicker"));
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto* title = new QLabel(QStringLiteral("Import Menu"));
        title->setStyleSheet(MyFont::bold(SetupPageStyle::ink, 18).styleSheet());
        auto* text =
            new QLabel(QStringLiteral("Choose a preset menu to import into this restaurant."));
        text->setWordWrap(true);
        text->setStyleSheet(MyFont::regular(13, SetupPageStyle::grey600).styleSheet());
        layout->addWidget(title);
        layout->addWidget(text);
        for (const auto& preset : presetMenus()) {
            auto* card = new QPushButton;
            card->setObjectName(QStringLiteral("preset_") + preset.id);
            card->setCursor(Qt::PointingHandCursor);
            card->setMinimumHeight(76);
            card->setStyleSheet(
                QStringLiteral("QPushButton { background: white; border: 1px solid %1;"
                               " border-radius: 12px; text-align: left; }"
                               "QPushButton:hover { border-color: %2; }")
                    .arg(SetupPageStyle::grey200.name(), SetupPageStyle::accent.name()));
            auto* row = new QHBoxLayout(card);
            row->setContentsMargins(12, 10, 12, 10);
            row->setSpacing(12);
            row->addWidget(SetupPageStyle::leadingIcon(SetupIcon::menuBook));
            auto* lines = new QVBoxLayout;
            lines->setSpacing(2);
            auto* name = new QLabel(preset.title);
            name->setStyleSheet(MyFont::semiBold(SetupPageStyle::ink, 15).styleSheet());
            auto* subtitle = new QLabel(preset.subtitle);
            subtitle->setStyleSheet(MyFont::regular(12, SetupPageStyle::grey600).styleSheet());
            auto* counts = new QLabel(QStringLiteral("%1 categories · %2 items")
                                          .arg(preset.categories.size())
                                          .arg(preset.itemCount()));
            counts->setStyleSheet(MyFont::regular(12, SetupPageStyle::grey500).styleSheet());
            // The labels cover much of the card. Letting mouse events pass through them makes a
            // press on the text a press on the button beneath.
            for (QLabel* label : {name, subtitle, counts}) {
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
                lines->addWidget(label);
            }
            row->addLayout(lines, 1);
            // A copy for the click handler, which runs long after the loop's reference to the
            // preset has gone.
            const QString id = preset.id;
            QObject::connect(card, &QPushButton::clicked, card,
                             [route, id] { ui::Navigator::root().removeRoute(route, id); });
            layout->addWidget(card);
        }
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setFlat(true);
        cancel->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 8px 14px; %1 }")
                                  .arg(MyFont::semiBold(SetupPageStyle::accent, 14).styleSheet()));
        QObject::connect(cancel, &QPushButton::clicked, cancel,
                         [route] { ui::Navigator::root().removeRoute(route, QVariant()); });
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        return ui::makeDialogCard(content, 360 + 48);
    };
    ui::DialogOptions options{QStringLiteral("preset_picker"), true};
    const QVariant chosen = co_await ui::showDialog(std::move(build), std::move(options));
    // An invalid value is what Cancel sends. An empty id is treated the same way, so a caller that
    // gets an id can count on it having text.
    if (!chosen.isValid() || chosen.toString().isEmpty()) {
        co_return std::nullopt;
    }
    co_return chosen.toString();
}

// The controller comes first because the handlers, title() and refresh() all use it. The widgets
// follow, then the connections, and the first refresh() comes after both, since it writes to every
// label made here.
MenuSeederPage::MenuSeederPage(QString presetId, QWidget* parent)
    : QWidget(parent) {
    // The page is the controller's QObject parent and deletes it along with itself.
    m_controller = new MenuSeederController(
        std::move(presetId), [] { return showPresetMenuPicker(); }, this);
    setObjectName(QStringLiteral("menuSeederPage"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute turns
    // that on. The #menuSeederPage selector keeps the colour from spreading to the children.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#menuSeederPage { background: %1; }")
                      .arg(SetupPageStyle::background.name()));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("seederTitle"));
    // Kept as a member so that refresh() can hide it during an import, when the preset must not be
    // swapped.
    m_change = SetupPageLayout::appBarAction(
        setupIcon(SetupIcon::refresh, Qt::white), QStringLiteral("Change"), [this] {
            runDetached(m_controller->changePreset(), QStringLiteral("MenuSeederPage"),
                        QStringLiteral("Changing the menu"));
        });
    auto* appBar = SetupPageLayout::appBar(m_title,
                                           [this] {
                                               // The back button does nothing during an import, so
                                               // it cannot take the user off the page halfway
                                               // through.
                                               if (!m_controller->running()) {
                                                   ui::Navigator::root().maybeBack();
                                               }
                                           },
                                           {m_change});
    root->addWidget(appBar);

    // m_loading and m_content share the space below the app bar; refresh() shows one of them,
    // depending on whether a preset has been chosen.
    m_loading = new QWidget;
    (new QVBoxLayout(m_loading))->addWidget(SetupPageStyle::spinner(36), 0, Qt::AlignCenter);
    root->addWidget(m_loading, 1);

    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(24, 20, 24, 20);
    content->setSpacing(12);
    m_warning = new QLabel;
    m_warning->setObjectName(QStringLiteral("seederWarning"));
    m_warning->setWordWrap(true);
    // The warning is written as HTML with bold text and line breaks, which is why refresh() has to
    // escape the preset's own texts.
    m_warning->setTextFormat(Qt::RichText);
    m_warning->setStyleSheet(
        QStringLiteral("background: %2; border: 1px solid %3; border-radius: 12px;"
                       " padding: 14px; color: %4; %1")
            .arg(MyFont::regular(14).styleSheet(), AppColors::warningFill.name(),
                 AppColors::warningEdge.name(), AppColors::warningText.name()));
    content->addWidget(m_warning);
    m_counters = new QWidget;
    auto* counters = new QHBoxLayout(m_counters);
    counters->setContentsMargins(0, 0, 0, 0);
    counters->setSpacing(12);
    counters->addWidget(counter(QStringLiteral("Categories"), AppColors::info, &m_categoriesValue),
                        1);
    counters->addWidget(counter(QStringLiteral("Items"), SetupPageStyle::green, &m_itemsValue), 1);
    // The value labels exist only after counter() has stored them in these members, so their names
    // are set after both calls.
    m_categoriesValue->setObjectName(QStringLiteral("categoriesCount"));
    m_itemsValue->setObjectName(QStringLiteral("itemsCount"));
    content->addWidget(m_counters);
    m_runningRow = new QWidget;
    auto* running = new QHBoxLayout(m_runningRow);
    running->setContentsMargins(0, 0, 0, 0);
    running->addWidget(SetupPageStyle::spinner(18));
    m_runningStatus = new QLabel;
    m_runningStatus->setStyleSheet(MyFont::regular(13, SetupPageStyle::grey600).styleSheet());
    running->addWidget(m_runningStatus, 1);
    content->addWidget(m_runningRow);
    m_doneBox = new QLabel;
    m_doneBox->setObjectName(QStringLiteral("seederDone"));
    m_doneBox->setWordWrap(true);
    m_doneBox->setStyleSheet(
        QStringLiteral("background: %2; border-radius: 12px; padding: 14px; %1")
            .arg(MyFont::bold(AppColors::success, 14).styleSheet(), AppColors::successFill.name()));
    content->addWidget(m_doneBox);
    m_logView = new QTextEdit;
    m_logView->setObjectName(QStringLiteral("seederLog"));
    m_logView->setReadOnly(true);
    m_logView->setAcceptRichText(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(12);
    m_logView->setFont(mono);
    m_logView->setStyleSheet(QStringLiteral("QTextEdit { background: white; border: 1px solid %1;"
                                            " border-radius: 10px; color: %2; }")
                                 .arg(SetupPageStyle::grey300.name(), AppColors::bodyText.name()) +
                             AppStyle::scrollBars());
    // The room around the text belongs to the document, so the last line is never cut by it.
    m_logView->document()->setDocumentMargin(10);
    content->addWidget(m_logView, 1);
    m_button = new QPushButton;
    m_button->setObjectName(QStringLiteral("seedButton"));
    m_button->setMinimumHeight(50);
    m_button->setCursor(Qt::PointingHandCursor);
    // The same button starts the first import and a repeated one; refresh() just changes its text,
    // colour and icon.
    connect(m_button, &QPushButton::clicked, this, [this] {
        runDetached(m_controller->seedMenu(), QStringLiteral("MenuSeederPage"),
                    QStringLiteral("Seeding the menu"));
    });
    content->addWidget(m_button);
    root->addWidget(m_content, 1);

    // changed redraws everything. The log and counter signals update their own widgets alone, so a
    // long import does not redraw the whole page for each line.
    connect(m_controller, &MenuSeederController::changed, this, [this] { refresh(); });
    connect(m_controller, &MenuSeederController::logged, this,
            [this](const QString& line) { appendLog(line); });
    connect(m_controller, &MenuSeederController::countersChanged, this, [this] { showCounters(); });
    // Unlike the app bar's back button, this request does not look at running(): here it is the
    // controller itself that asks to leave.
    connect(m_controller, &MenuSeederController::leaveRequested, this,
            [] { ui::Navigator::root().maybeBack(); });
    // The labels have no text so far and nothing has been hidden yet; this call brings the page
    // into its first real state.
    refresh();
    if (!m_controller->preset()) {
        // The picker waits for the next turn of the event loop, when the constructor has returned,
        // so that its dialog is not opened while the page is still being created. With this as the
        // context, the call is dropped if the page is destroyed before that.
        QTimer::singleShot(0, this, [this] {
            runDetached(m_controller->pickMenuIfNeeded(), QStringLiteral("MenuSeederPage"),
                        QStringLiteral("Picking a menu"));
        });
    }
}

MenuSeederPage::~MenuSeederPage() = default;

// Adds one line at the end of the document without rebuilding the text before it.
void MenuSeederPage::appendLog(const QString& line) {
    QTextCursor cursor(m_logView->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is started only when there is text already, so the log does not begin with a
    // blank line. Adding "a" and then "b" reads back as "a\nb", the same form in which refresh()
    // joins the controller's log.
    if (!m_logView->document()->isEmpty()) {
        cursor.insertBlock();
    }
    cursor.insertText(line);
    // The newest line also serves as the status beside the spinner, until the next refresh() puts
    // the controller's status there.
    m_runningStatus->setText(line);
    showLogEnd();
}

// Scrolls in two steps: at once by moving the cursor to the end, and again on the next turn of the
// event loop. The view is the timer's context, so the second step is skipped if the view has been
// deleted.
void MenuSeederPage::showLogEnd() {
    QTextCursor end = m_logView->textCursor();
    end.movePosition(QTextCursor::End);
    m_logView->setTextCursor(end);
    m_logView->ensureCursorVisible();
    // Again once the new lines are laid out: the scroll range grows only then.
    QTimer::singleShot(0, m_logView, [view = m_logView] {
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    });
}

// Copies both numbers from the controller rather than counting here, so a missed or repeated
// signal cannot make them drift.
void MenuSeederPage::showCounters() {
    m_categoriesValue->setText(QString::number(m_controller->categoryCount()));
    m_itemsValue->setText(QString::number(m_controller->itemCount()));
}

// Derives every widget from the controller's current state and remembers nothing between calls, so
// it can be called at any time and as often as needed.
void MenuSeederPage::refresh() {
    const MenuSeederController& c = *m_controller;
    const PresetMenu* preset = c.preset();
    const bool running = c.running();
    const bool done = c.done();
    m_title->setText(title());
    m_change->setVisible(!running);
    m_loading->setVisible(!preset);
    m_content->setVisible(preset != nullptr);
    // Everything below reads the preset, so without one the page stops at the title, the Change
    // action and the spinner.
    if (!preset) {
        return;
    }
    // The title and subtitle are escaped because the label reads HTML: "Fish & Chips" goes in as
    // "Fish &amp; Chips" and is shown as written.
    m_warning->setText(
        QStringLiteral("<b>This will DELETE all existing menu data and import:</b><br>"
                       "• %1<br>• %2 categories<br>• %3 menu items<br>• %4")
            .arg(preset->title.toHtmlEscaped())
            .arg(preset->categories.size())
            .arg(preset->itemCount())
            .arg(preset->subtitle.toHtmlEscaped()));
    // The counters stay hidden until an import has started, and remain visible afterwards to show
    // its totals.
    m_counters->setVisible(running || done);
    showCounters();
    m_runningRow->setVisible(running);
    m_runningStatus->setText(c.status());
    m_doneBox->setVisible(done);
    m_doneBox->setText(c.status());
    const QString log = c.log().join(QLatin1Char('\n'));
    // Lines that appendLog() has already added make the two texts equal, and the view is left
    // alone. They differ when the log was cleared or when lines came in some other way; then the
    // whole text is replaced and scrolled to its end.
    if (m_logView->toPlainText() != log) {
        m_logView->setPlainText(log);
        showLogEnd();
    }
    // Three looks for one button: the accent colour for a repeated import, grey while one is
    // running, and the success colour before the first. done is tested before running, and the
    // accent set here is what the done case keeps.
    QColor background = SetupPageStyle::accent;
    QString label;
    SetupIcon icon = SetupIcon::upload;
    if (done) {
        icon = SetupIcon::refresh;
        label = QStringLiteral("Re-Import ") + preset->title;
    } else if (running) {
        label = QStringLiteral("Importing...");
        background = SetupPageStyle::grey400;
    } else {
        label = QStringLiteral("Delete Old Menu & Import ") + preset->title;
        background = AppColors::success;
    }
    // A preset's title may hold '&': shown as it is, never as a shortcut marker.
    m_button->setText(AppStyle::literalAmpersands(label));
    // The spinner row already marks a running import, so the button carries no icon then.
    m_button->setIcon(running ? QIcon() : setupIcon(icon, Qt::white, 18));
    // Disabling the button keeps a second click from starting another import on top of the running
    // one. Together with the hidden Change action and the blocked back button, this leaves the
    // page's own controls idle until the import ends.
    m_button->setEnabled(!running);
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 12px; %2 }")
            .arg(background.name(), MyFont::semiBold(Qt::white, 15).styleSheet()));
}

} // namespace velmora
