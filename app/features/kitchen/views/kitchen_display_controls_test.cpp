/*
 * Runs the kitchen page with its controls inside a real navigator host and checks them from the
 * outside. Each test feeds orders through handleOrders() or changes a setting, lets the event loop
 * settle, and then looks at the displayed rounds, the stored settings, the widgets or the blink
 * state. Bell and speech are replaced by fakes, so sounds can be counted and spoken text read
 * back. Several tests hold widgets in guarded pointers to prove that an update changed them in
 * place.
 */
#include "app/features/kitchen/views/kitchen_display_controls.h"

#include "app/core/services/kitchen_settings.h"
#include "app/core/services/menu_cache_service.h"
#include "app/features/kitchen/bindings/kitchen_binding.h"
#include "app/features/kitchen/services/kitchen_order_tts_service.h"
#include "app/features/kitchen/views/kitchen_orders_view.h"
#include "app/features/kitchen/widgets/kitchen_cross_table_pending_sheet.h"
#include "app/features/kitchen/widgets/kitchen_new_order_dialog.h"
#include "app/features/kitchen/widgets/kitchen_order_card.h"
#include "app/features/kitchen/widgets/kitchen_preparation_orders_list.h"
#include "app/features/orders/testing/tables_test_fixture.h"
#include "app/features/zomato/widgets/zomato_order_card_body.h"
#include "platform/audio/testing/fake_bell_player.h"
#include "platform/speech/testing/fake_speech_engine.h"
#include "platform/testing/test_support.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/testing/window_picture.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Value;

// Handling one event can post another, so a few passes are made. Work that waits for a timer is
// not covered; such tests use waitUntil().
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

// The item id is the lower-case name, so "Butter Naan" gets the id "butter naan" on every order
// and counts as the same item across them.
Map menuLine(const char* name, const char* category, int group = 0) {
    return Map{{"name", name},
               {"category", category},
               {"qty", 1},
               {"groupIndex", group},
               {"itemId", QString::fromUtf8(name).toLower()}};
}

// Goes through TableOrder::decode(), so the tests start from document data and not from hand-made
// objects. Entries in extra are added at the top level, next to name and items.
TableOrder openOrder(const QString& id, const QString& name, const QList<Map>& lines,
                     const Map& extra = {}) {
    Array items;
    for (const Map& l : lines) {
        items.append(Value(l));
    }
    Map data{{"name", name}, {"items", Value(items)}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        data.insert(it.key(), it.value());
    }
    return TableOrder::decode(id, data);
}

class KitchenDisplayControlsTest : public testing::TablesTestFixture {
protected:
    void SetUp() override {
        // Must come before the page is built, because the controls ask for the read-out instance
        // in their constructor.
        KitchenOrderTtsService::setInstanceForTesting(&m_speech);
        m_host.resize(1200, 800);
        m_host.show();
        // The page is made by the builder function, so view and controls can be used only after it
        // has run, which the settle() that follows takes care of.
        ui::Navigator::root().push({QStringLiteral("kitchen"), [this] {
                                        view = new KitchenOrdersView;
                                        controls = KitchenDisplayControls::attach(view);
                                        return view;
                                    }});
        settle();
        view->setActive(true);
        view->controller().handleOrders(m_orders);
        settle();
    }
    void TearDown() override {
        // The page is removed while the replaced read-out is still in place. Resetting the
        // instance first would let a closing page reach another one.
        ui::Navigator::root().clear();
        settle();
        KitchenOrderTtsService::setInstanceForTesting(nullptr);
    }
    // Gives one entry per displayed round, in display order, so the comparisons check the order as
    // well as the content.
    QStringList shownDocs() const {
        QStringList ids;
        for (const TableGroup& round : view->controller().displayedRounds()) {
            ids.append(round.docId);
        }
        return ids;
    }

    audio::testing::ScopedFakeBellPlayers bells;
    // m_speech takes ownership through the unique_ptr, and this pointer stays only for reading
    // what was spoken. It has to be declared before m_speech, which is initialized from it.
    speech::FakeSpeechEngine* m_engine = new speech::FakeSpeechEngine;
    KitchenOrderTtsService m_speech{std::unique_ptr<speech::SpeechEngine>(m_engine)};
    ui::NavigatorHost m_host;
    KitchenOrdersView* view = nullptr;
    KitchenDisplayControls* controls = nullptr;
    // Butter Naan is on two orders and the other dishes on one each, which the pending tests rely
    // on. The delivery order has no lines, only a screenshot, and its name contains "Table" to
    // tempt the order-type filter.
    QList<TableOrder> m_orders{
        openOrder("t1", "Table 1",
                  {menuLine("Butter Naan", "Breads"), menuLine("Dal Fry", "Mains")}),
        openOrder("a3", "Take Away 3",
                  {menuLine("Gulab Jamun", "Desserts"), menuLine("Butter Naan", "Breads")}),
        openOrder("z1", "Table Zomato", {},
                  {{"source", "ZOMATO"}, {"screenshotUrl", "https://x/s.png"}}),
    };
};

TEST_F(KitchenDisplayControlsTest, FiltersNarrowTheBoardAndAreStored) {
    EXPECT_EQ(shownDocs(), (QStringList{"t1", "a3", "z1"}));
    // Starts from the current filters, so that only the category choice differs.
    KitchenDisplayFilterState breads = view->controller().filters();
    breads.showAllCategories = false;
    breads.selectedCategories = {"Breads"};
    controls->applyFilterChange(breads, KitchenFilterChange::categories);
    settle();
    // All three orders stay: the first two keep their Butter Naan line, and the delivery order has
    // no lines to judge. What shrinks is the content of the rounds, which the loop checks.
    EXPECT_EQ(shownDocs(), (QStringList{"t1", "a3", "z1"}));
    for (const TableGroup& round : view->controller().displayedRounds()) {
        for (const OrderLine& l : round.items) {
            EXPECT_EQ(l.category(), "Breads") << round.docId.toStdString();
        }
    }
    // One selected category gives a badge of 1.
    EXPECT_EQ(view->findChild<QLabel*>("kitchenFilterBadge")->text(), "1");
    EXPECT_TRUE(view->controller().categoryFilterActive());
    EXPECT_EQ(KitchenSettings::selectedCategories, QSet<QString>{"Breads"});

    // Type "Table" hides the delivery order whose name contains "Table".
    controls->chooseOrderType(KitchenOrderType::table);
    settle();
    // The take-away order goes as well, leaving just the one real table.
    EXPECT_EQ(shownDocs(), QStringList{"t1"});
    EXPECT_EQ(KitchenSettings::orderTypeFilterIndex, 1);
}

TEST_F(KitchenDisplayControlsTest, TheBannerShowsWhenEverythingIsHiddenAndShowAllResets) {
    // With the delivery order left out, choosing the delivery type hides everything there is,
    // which is the case the banner is for.
    view->controller().handleOrders(m_orders.mid(0, 2)); // no delivery order open
    settle();
    EXPECT_FALSE(controls->bannerShown());
    controls->chooseOrderType(KitchenOrderType::zomato);
    settle();
    EXPECT_TRUE(shownDocs().isEmpty());
    EXPECT_TRUE(controls->bannerShown());

    controls->showAll();
    settle();
    EXPECT_FALSE(controls->bannerShown());
    EXPECT_EQ(shownDocs(), (QStringList{"t1", "a3"}));
    // What a restart reads back.
    testing::runTask(KitchenSettings::load());
    // Compares with a default-made state, so every stored filter must have been reset, not just
    // the order type that was changed here.
    EXPECT_EQ(KitchenDisplayFilterState::fromSettings(), KitchenDisplayFilterState());
}

// Opening the page sets no speech engine up while announcements are off; turning them on does,
// after the next frame.
TEST_F(KitchenDisplayControlsTest, TheReadOutIsSetUpOnceAnnouncementsAreOn) {
    // If announcements were on from the start, the checks after the switch would prove nothing.
    ASSERT_FALSE(KitchenSettings::voiceAnnouncementEnabled().value());
    EXPECT_FALSE(m_speech.initializationStarted());
    // The page exists already, so this reaches the controls through the changed signal and not
    // through their constructor.
    testing::runTask(KitchenSettings::setVoiceAnnouncementEnabled(true));
    settle();
    EXPECT_TRUE(m_speech.initializationStarted());
    EXPECT_TRUE(m_speech.isReady());
}

TEST_F(KitchenDisplayControlsTest, ItemsPendingOnTwoOrdersCarryTheBadge) {
    const auto naan = controls->pendingIndex().summaryForItemName("Butter Naan");
    ASSERT_TRUE(naan);
    EXPECT_EQ(naan->entries.size(), 2);
    // Dal Fry is on one order only, so the index has no summary for it.
    EXPECT_FALSE(controls->pendingIndex().summaryForItemName("Dal Fry"));
    bool badged = false;
    // At least one card must carry the count of 2, while no card at all may carry one for Dal Fry.
    for (KitchenOrderCard* card : view->cards()) {
        badged = badged || card->state().pendingCounts.value("Butter Naan") == 2;
        EXPECT_FALSE(card->state().pendingCounts.contains("Dal Fry"));
    }
    EXPECT_TRUE(badged);
    // A card's speak button reads its lines through the kitchen's read-out.
    testing::runTask(KitchenSettings::setVoiceAnnouncementEnabled(true));
    settle();
    // Calls the card's action directly with the lines of the first round, Table 1. Both have
    // quantity 1 and are read as one sentence.
    view->cardActions().onSpeak(view->controller().displayedRounds().first().items);
    settle();
    EXPECT_EQ(m_engine->spoken(), QStringList{"1 Butter Naan, 1 Dal Fry."});

    controls->openPendingSheet("Butter Naan");
    settle();
    EXPECT_EQ(ui::Navigator::root().currentRouteName(), "kitchen_cross_table_pending_sheet");
}

// When another order takes or serves an item, the number on the badges of the other orders
// changes in place: their rows are not built again.
TEST_F(KitchenDisplayControlsTest, PendingBadgesCountInPlace) {
    KitchenBinding::dependencies();
    QList<TableOrder> orders = m_orders;
    orders.append(openOrder("t4", "Table 4", {menuLine("Butter Naan", "Breads")}));
    view->controller().handleOrders(orders);
    settle();
    // A guarded pointer turns null when its widget is deleted, so the second ASSERT_TRUE below
    // shows that the badge was kept and not built anew.
    QPointer<KitchenCrossTablePendingBadge> badge;
    for (KitchenOrderCard* card : view->cards()) {
        if (card->state().docId() == "t1") {
            badge = card->findChild<KitchenCrossTablePendingBadge*>();
        }
    }
    ASSERT_TRUE(badge);
    // Table 1, Take Away 3 and the added Table 4 each have a Butter Naan; removing Table 4 brings
    // the count down to 2.
    EXPECT_EQ(badge->count(), 3);
    orders.removeLast();
    view->controller().handleOrders(orders);
    settle();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->count(), 2);
    EXPECT_EQ(badge->toolTip(), "Pending on 2 tables \u2014 tap to view");
}

TEST_F(KitchenDisplayControlsTest, PreparationViewAndNewOrderPopup) {
    testing::runTask(KitchenSettings::setPreparationViewEnabled(true));
    settle();
    ASSERT_NE(controls->preparationList(), nullptr);
    QStringList blocks;
    for (const auto& group : controls->preparationGroups()) {
        blocks.append(group.displayName);
    }
    // The four lines hold three different dishes, since the two Butter Naan lines share a block.
    EXPECT_EQ(blocks.size(), 3);
    EXPECT_TRUE(blocks.contains("Butter Naan"));
    // The page's own card list is empty in this view; cards that are still needed live inside the
    // preparation list.
    EXPECT_TRUE(view->cards().isEmpty());
    // The screenshot-only delivery order follows the blocks as its card, screenshot and all.
    auto* delivery = controls->preparationList()->findChild<KitchenOrderCard*>();
    ASSERT_NE(delivery, nullptr);
    ASSERT_TRUE(delivery->state().round);
    EXPECT_EQ(delivery->state().round->docId, "z1");
    EXPECT_NE(delivery->findChild<ZomatoOrderCardBody*>(), nullptr);

    // A new order pops up over the kitchen while its tab is in front.
    testing::runTask(KitchenSettings::setPreparationViewEnabled(false));
    settle();
    QList<TableOrder> more = m_orders;
    more.append(openOrder("t9", "Table 9", {menuLine("Dal Fry", "Mains")}));
    view->controller().handleOrders(more);
    settle();
    EXPECT_EQ(ui::Navigator::root().currentRouteName(),
              QLatin1String(KitchenNewOrderDialog::kRouteName));
}

TEST_F(KitchenDisplayControlsTest, PreparationItemsRingAndBlinkPerItem) {
    testing::runTask(KitchenSettings::setPreparationViewEnabled(true));
    settle();
    QSignalSpy rung(&view->controller(), &KitchenOrdersController::bellRung);
    // The same orders once more: the tokens equal the baseline, so nothing may blink.
    view->controller().handleOrders(m_orders);
    settle();
    EXPECT_TRUE(controls->preparationBlinkItems().isEmpty()) << "nothing changed";

    QList<TableOrder> more = m_orders;
    more.append(openOrder("t9", "Table 9", {menuLine("Masala Dosa", "Mains")}));
    view->controller().handleOrders(more);
    settle();
    // Blinking items are kept under their normalized names, hence the lower case.
    EXPECT_EQ(controls->preparationBlinkItems(), QSet<QString>{"masala dosa"});
    EXPECT_EQ(controls->preparationBlinkColor(), KitchenOrdersController::kNewOrderBlink);
    // The spy has been listening since before the unchanged snapshot, so a count of 1 also shows
    // that the repeat did not ring.
    EXPECT_EQ(rung.count(), 1);
    // The blink, and a redraw of the cards' decorations, repaint the blocks: nothing is built.
    const QPointer<KitchenPreparationOrdersList> list = controls->preparationList();
    QPointer<QFrame> dosa;
    for (QFrame* block : list->findChildren<QFrame*>("preparationBlock")) {
        if (block->property("itemKey") == "masala dosa") {
            dosa = block;
        }
    }
    ASSERT_TRUE(dosa);
    EXPECT_TRUE(dosa->property("blinking").toBool());
    // The number of child widgets serves as a measure: if the redraw added or dropped widgets, the
    // count would change.
    const qsizetype widgets = list->findChildren<QWidget*>().size();
    emit view->controller().decorationsChanged();
    settle();
    EXPECT_EQ(controls->preparationList(), list.data());
    EXPECT_EQ(list->findChildren<QWidget*>().size(), widgets);
    // The highlight ends by a timer, which settle() does not wait for. Testing the pointer too
    // makes sure that it is the original block that stopped blinking.
    EXPECT_TRUE(testing::waitUntil([&] { return dosa && !dosa->property("blinking").toBool(); }));
    EXPECT_NE(ui::Navigator::root().currentRouteName(),
              QLatin1String(KitchenNewOrderDialog::kRouteName))
        << "no order pop-up in the preparation view";

    // The line served on another device: the item blinks light blue. The view is changed in
    // place: the list, the other items' blocks and the dosa block's other rows stay.
    QPointer<QFrame> naan;
    for (QFrame* block : list->findChildren<QFrame*>("preparationBlock")) {
        if (block->property("itemKey") == "butter naan") {
            naan = block;
        }
    }
    ASSERT_TRUE(naan);
    // Guards a row inside a block that the next snapshot does not concern, to catch a rebuild of
    // that block's content.
    const QPointer<QWidget> naanRow = naan->findChild<QWidget*>("preparationLine");
    // The same line as before with only the served flag added, so the token change counts as
    // serve-only and the blink takes the serve colour.
    Map served = menuLine("Masala Dosa", "Mains");
    served.insert("isServed", true);
    more.last() = openOrder("t9", "Table 9", {served});
    view->controller().handleOrders(more);
    settle();
    EXPECT_EQ(controls->preparationBlinkItems(), QSet<QString>{"masala dosa"});
    EXPECT_EQ(controls->preparationBlinkColor(), KitchenOrdersController::kServeBlink);
    EXPECT_EQ(controls->preparationList(), list.data());
    EXPECT_TRUE(naan && naanRow);
    EXPECT_TRUE(dosa);
    ASSERT_NE(dosa->findChild<QWidget*>("preparationServedMark"), nullptr);
}

// What the preparation view compares a snapshot with is what it showed last: a filter, a tab or
// a restaurant that changed what is shown, or an empty board, is no news; an item added is.
TEST_F(KitchenDisplayControlsTest, PreparationAlertsFollowWhatIsShown) {
    testing::runTask(KitchenSettings::setPreparationViewEnabled(true));
    testing::runTask(KitchenSettings::setShowServeOrderScreen(true));
    settle();
    KitchenOrdersController& board = view->controller();
    const QList<TableOrder> otherRestaurant{
        openOrder("b1", "Table 5", {menuLine("Paneer Tikka", "Starters")})};
    // Table 1 gains a line while its other lines stay the same, so Lassi is the only item without
    // remembered tokens.
    QList<TableOrder> withNewItem = m_orders;
    withNewItem[0] = openOrder("t1", "Table 1",
                               {menuLine("Butter Naan", "Breads"), menuLine("Dal Fry", "Mains"),
                                menuLine("Lassi", "Drinks")});
    // Each case runs before, shows m_orders, runs change and then shows next. Only the bells and
    // the highlight that follow from the last two steps are checked.
    struct Case {
        const char* name;
        std::function<void()> before; // what was shown and remembered
        std::function<void()> change;
        QList<TableOrder> next;
        int bells;
        QSet<QString> blinking;
    };
    // In the first two cases the change brings items into view that were hidden before. They stay
    // silent because the rebuilt display becomes the new baseline before the next snapshot is
    // compared.
    const QList<Case> cases{
        {"order type Table, then All",
         [&] { controls->chooseOrderType(KitchenOrderType::table); },
         [&] { controls->chooseOrderType(KitchenOrderType::all); },
         m_orders,
         0,
         {}},
        {"Served Orders, then All Orders",
         [&] { board.setOrderTab(KitchenTab::served); },
         [&] { board.setOrderTab(KitchenTab::allOrders); },
         m_orders,
         0,
         {}},
        {"a restaurant switch",
         [] {},
         [&] { m_env.session().scopeRevision.set(m_env.session().scopeRevision.value() + 1); },
         otherRestaurant,
         0,
         {}},
        {"an empty board", [] {}, [&] { board.handleOrders({}); }, m_orders, 0, {}},
        {"an item added", [] {}, [] {}, withNewItem, 1, {"lassi"}},
    };
    // The highlight is cleared by a timer, not by an empty board. A case that expects none, put
    // after the Lassi case, could still find lassi there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the board so that a case does not start with the tokens of the one before it.
        board.handleOrders({});
        settle();
        c.before();
        board.handleOrders(m_orders);
        settle();
        // Created only after the starting display has settled, so bells from the preparation of
        // the case are not counted.
        QSignalSpy rung(&board, &KitchenOrdersController::bellRung);
        c.change();
        settle();
        board.handleOrders(c.next);
        settle();
        EXPECT_EQ(rung.count(), c.bells);
        EXPECT_EQ(controls->preparationBlinkItems(), c.blinking);
    }
}

// The board stays behind the pending sheet's dimming while its badges pulse and its cards redraw.
TEST_F(KitchenDisplayControlsTest, TheBoardUnderThePendingSheetIsDimmed) {
    // The test reads the pixels shown on screen, which needs a window that the platform has
    // actually exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    ASSERT_FALSE(view->cards().isEmpty());
    KitchenOrderCard* card = view->cards().first();
    // A point near the lower left corner of the first card, in the host's coordinates, because the
    // sheet is laid over the whole host.
    const QPoint spot = card->mapTo(&m_host, QPoint(12, card->height() - 12));
    // Receives the measured lightness of the undimmed card, which must be above 200; the later
    // limits are derived from it.
    int bright = 0;
    ASSERT_TRUE(ui::testing::waitForShownLightness(
        m_host, spot, [](int l) { return l > 200; }, &bright))
        << bright;

    controls->openPendingSheet("Butter Naan");
    settle();
    QWidget* sheet = ui::Navigator::root().currentWidget();
    ASSERT_NE(sheet, nullptr);
    auto* panel = sheet->findChild<QFrame*>(QStringLiteral("pendingSheetPanel"));
    ASSERT_NE(panel, nullptr);
    // The spot must lie to the left of the panel, or the sheet itself would be measured instead of
    // the dimmed board.
    ASSERT_LT(spot.x(), panel->mapTo(&m_host, QPoint(0, 0)).x());
    // Dimmed means below two thirds of the first reading: a card measured at 240 has to drop under
    // 160.
    const auto dimmed = [bright](int l) { return l < bright * 2 / 3; };
    int shown = 0;
    EXPECT_TRUE(ui::testing::waitForShownLightness(m_host, spot, dimmed, &shown)) << shown;

    // Forces the badges and cards to repaint under the sheet, which must not bring the bright
    // board through.
    for (auto* badge : view->findChildren<KitchenCrossTablePendingBadge*>()) {
        badge->setPulse(KitchenCrossTablePendingBadge::kPulseScale);
    }
    for (KitchenOrderCard* each : view->cards()) {
        each->update();
    }
    EXPECT_TRUE(ui::testing::waitForShownLightness(m_host, spot, dimmed, &shown))
        << shown << " after a redraw";
    // Renders the host afresh as a second check, independent of the picture the window is showing.
    EXPECT_LT(QColor(m_host.grab().toImage().pixel(spot)).lightness(), bright * 2 / 3);
}

} // namespace
} // namespace velmora
