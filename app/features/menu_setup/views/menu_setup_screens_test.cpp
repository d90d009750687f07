/*
 * Drives the menu setup pages and the item editor as real widgets in a shown window, then checks
 * both what they display and what ends up in the document store. A shared fixture puts a
 * restaurant in scope, pushes pages on the root navigator and offers helpers that read labels by
 * object name. Input goes in through simulated clicks and keys or by running a page's own task to
 * its end. Store changes reach the pages through live updates, so the tests poll for a state where
 * a direct check would come too early. The navigator and the message bar are shared by the tests,
 * which is why the fixture clears both.
 */
#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/menu_setup/repositories/menu_catalogue_writer.h"
#include "app/features/menu_setup/views/add_category_page.h"
#include "app/features/menu_setup/views/add_menu_item_page.h"
#include "app/features/menu_setup/views/menu_seeder_page.h"
#include "app/features/menu_setup/widgets/add_menu_item_sheet.h"
#include "app/features/menu_setup/widgets/setup_page_layout.h"
#include "app/features/menu_setup/widgets/setup_page_style.h"
#include "platform/testing/test_support.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Value;
using velmora::testing::runTask;
using velmora::testing::spinFor;
using velmora::testing::waitUntil;

// A window with the root navigator, a restaurant in scope and a real store.
class MenuScreensTest : public ::testing::Test {
protected:
    // Sets up what the pages need before one is built: the restaurant id used by menus(), and a
    // window that is really shown, since isVisible() is false for widgets in a hidden window. The
    // "home" route stays below whatever a test pushes.
    MenuScreensTest() {
        env.session().selectedRestaurantId = QStringLiteral("r1");
        host.resize(1100, 800);
        host.show();
        ui::Navigator::root().push({"home", [] { return new QWidget; }});
    }
    ~MenuScreensTest() override {
        // A bar a test's save left up would lift the next test's pages.
        ui::MessageBar::hideCurrent();
        // The root navigator outlives the fixture, so routes left on it would still be there for
        // the next test.
        ui::Navigator::root().clear();
        // Turns the event loop while env and host still exist; members are destroyed after this
        // body.
        spinFor(5);
    }

    // Returns the page the route builder made. The builder writes to a local by reference, so this
    // relies on the navigator running it before push() returns. Page is named explicitly by
    // callers because a lambda gives no way to deduce it through std::function.
    template <typename Page> Page* push(std::function<Page*()> build) {
        Page* page = nullptr;
        ui::Navigator::root().push({"page", [&] { return page = build(); }});
        return page;
    }
    // Waits for a dialog to open and then searches the top route's widget, so it can be called
    // right after starting a task that asks for confirmation. A missing button comes back as null,
    // which callers check with ASSERT_NE.
    QPushButton* dialogButton(const QString& name) {
        EXPECT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
        QWidget* dialog = ui::Navigator::root().currentWidget();
        return dialog ? dialog->findChild<QPushButton*>(name) : nullptr;
    }
    // Reads the stored menu revision, which the tests use to count catalogue writes.
    qint64 revision() { return runTask(MenuRevision::readRemoteRevision()); }

    // A missing widget is reported by its object name. EXPECT is used because ASSERT works only in
    // functions returning void, and this one must return the pointer.
    template <typename T = QWidget> static T* child(const QWidget* parent, const QString& name) {
        T* found = parent->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // The texts of the visible labels of that name, top to bottom (creation order).
    static QStringList shownTexts(const QWidget* parent, const QString& name) {
        QStringList texts;
        for (const QLabel* label : parent->findChildren<QLabel*>(name)) {
            // isVisible() is also false when a parent is hidden, so labels on a stack page that is
            // not current are left out. Empty labels are skipped, so an error line without text
            // does not count as an error.
            if (label->isVisible() && !label->text().isEmpty()) {
                texts.append(label->text());
            }
        }
        return texts;
    }
    // A page that has not built its empty state yet counts as not showing it, which lets waitUntil
    // poll from the start.
    static bool showsEmptyState(const QWidget* page) {
        const QWidget* empty = page->findChild<QWidget*>("emptyState");
        return empty != nullptr && empty->isVisible();
    }
    static QStringList categoryNames(const QWidget* page) {
        return shownTexts(page, "categoryTitle");
    }
    // The item names of an expanded category card; empty when the card is closed.
    static QStringList itemNames(const QWidget* page, const QString& categoryId) {
        const QWidget* box = page->findChild<QWidget*>("categoryItems_" + categoryId);
        QStringList names;
        for (const QLabel* label :
             box != nullptr ? box->findChildren<QLabel*>("itemName") : QList<QLabel*>{}) {
            // Empty texts are kept here, unlike in shownTexts, so an item without a name appears
            // as "" in the list.
            if (label->isVisible()) {
                names.append(label->text());
            }
        }
        return names;
    }
    // Needed beside itemNames, which gives an empty list both for a closed card and for an open
    // card without items.
    static bool isExpanded(const QWidget* page, const QString& categoryId) {
        const QWidget* box = page->findChild<QWidget*>("categoryItems_" + categoryId);
        return box != nullptr && box->isVisible();
    }
    // The id in this path must be the one the constructor puts in the session, or the tests would
    // look at a different menu from the pages.
    QString menus() { return QStringLiteral("restaurants/r1/menus"); }

    // Declared before host, so it is destroyed after the window.
    velmora::testing::CoreTestEnvironment env;
    ui::NavigatorHost host;
};

// Takes the category page through a blank name, a padded name, the Return key, a cancelled
// deletion and a confirmed one.
TEST_F(MenuScreensTest, CategoryScreenAddsListsAndDeletes) {
    auto* page = push<AddCategoryPage>([] { return new AddCategoryPage; });
    ASSERT_TRUE(waitUntil([&] { return showsEmptyState(page); }));
    auto* nameField = child<QLineEdit>(page, "categoryNameField");

    nameField->setText("   ");
    QTest::mouseClick(child<QPushButton>(page, "addCategoryButton"), Qt::LeftButton);
    // Gives a write started by mistake time to land before the store is checked for being empty.
    spinFor(20);
    EXPECT_EQ(child<QLabel>(page, "categoryNameError")->text(), "Enter a category name");
    EXPECT_EQ(runTask(env.db().collection(menus()).get()).size(), 0);

    // The spaces around the name must be gone in the message here and in the list below.
    nameField->setText("  Starters  ");
    runTask(page->addCategory());
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Category \"Starters\" added");
    EXPECT_TRUE(nameField->text().isEmpty());
    nameField->setText("Mains");
    // The key press starts the add without giving the test a task to wait on, hence the polling on
    // the next step.
    QTest::keyClick(nameField, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return categoryNames(page) == QStringList{"Starters", "Mains"}; }));
    // Two categories were added, and the refused blank name did not count.
    EXPECT_EQ(revision(), 2);

    // "Cancel" changes nothing; "Delete" removes the category with its items.
    const auto docs = sortMenuDocs(runTask(env.db().collection(menus()).get()).docs());
    // The page does not hand out the id of the category it added, so the test finds it by name.
    QString startersId;
    for (const auto& doc : docs) {
        if (doc.get("name") == Value("Starters")) {
            startersId = doc.id();
        }
    }
    // Gives the category an item, so the deletion can be shown to reach documents below the
    // category as well.
    env.setDoc(menus() + "/" + startersId + "/items/x", {{"name", "Soup"}});
    // The task is started and kept, not run to its end: it waits for the dialog's answer, so the
    // click has to come first and runTask after it.
    auto cancelled = page->deleteCategory(startersId, "Starters");
    QPushButton* cancel = dialogButton("cancelButton");
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    runTask(std::move(cancelled));
    EXPECT_TRUE(env.exists(menus() + "/" + startersId));

    auto confirmed = page->deleteCategory(startersId, "Starters");
    QPushButton* remove = dialogButton("confirmButton");
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    runTask(std::move(confirmed));
    EXPECT_FALSE(env.exists(menus() + "/" + startersId + "/items/x"));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Category \"Starters\" deleted");
    ASSERT_TRUE(waitUntil([&] { return categoryNames(page) == QStringList{"Mains"}; }));
}

// Pins the boundary of the wide layout: 700 is still narrow and 701 is wide.
TEST_F(MenuScreensTest, SetupFrameShowsTheSidePanelOnlyAbove700) {
    auto* page = push<AddCategoryPage>([] { return new AddCategoryPage; });
    auto* frame = page->findChild<SetupPageLayout*>();
    ASSERT_NE(frame, nullptr);
    // The fixture opened the window at 1100, so this first goes down to narrow, and the step to
    // 701 then checks the way back.
    host.resize(700, 700);
    spinFor(20);
    EXPECT_FALSE(frame->isWideLayout());
    EXPECT_FALSE(frame->sidePanel()->isVisible());
    EXPECT_FALSE(frame->headingBlock()->isVisible());
    host.resize(701, 700);
    spinFor(20);
    EXPECT_TRUE(frame->isWideLayout());
    EXPECT_TRUE(frame->sidePanel()->isVisible());
    EXPECT_TRUE(frame->hasPlayedEntrance());
}

// Checks which fields of an item decide its price text when several are present or some are
// missing.
TEST_F(MenuScreensTest, ItemPriceLabels) {
    // The expected label is a plain char string holding the rupee sign in UTF-8, hence fromUtf8 in
    // the comparison.
    struct Case {
        Map item;
        const char* label;
    };
    // Variants win over half and full prices: the first case gives "Half ₹150 / ₹280", with the
    // label trimmed and the unlabelled variant shown as a bare price. A half_full item without a
    // half price shows ₹0 for it, and an empty variants list falls back to the price, ₹99. A price
    // of 12.5 is rounded up to ₹13.
    const QList<Case> cases{
        {{{"variants", Array{Map{{"label", " Half "}, {"price", 150.0}}, Map{{"price", 280.0}}}},
          {"halfPrice", 1.0},
          {"fullPrice", 2.0}},
         "Half ₹150 / ₹280"},
        {{{"halfPrice", 150.0}, {"fullPrice", 250.0}, {"price", 150.0}}, "₹150 / ₹250"},
        {{{"priceType", "half_full"}, {"fullPrice", 250.0}}, "₹0 / ₹250"},
        {{{"priceType", "variants"}, {"variants", Array{}}, {"price", 99.0}}, "₹99"},
        {{{"price", 12.5}}, "₹13"},
        {{{"price", 250.0}}, "₹250"},
        {{}, "₹0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menuItemPriceLabel(c.item), QString::fromUtf8(c.label)) << c.label;
    }
}

// Changes the store behind the page's back and checks that the cards follow, then deletes an item
// through the page.
TEST_F(MenuScreensTest, ItemListFollowsTheMenuLive) {
    auto* page = push<AddMenuItemPage>([] { return new AddMenuItemPage; });
    // This document sits in the same collection as the categories, yet the page must still report
    // an empty menu. It also starts the revision at 3 for the count at the end.
    env.setDoc(menus() + "/_meta", {{"menuRevision", 3}});
    ASSERT_TRUE(waitUntil([&] { return showsEmptyState(page); }));

    const QString mains = runTask(MenuCatalogueWriter::addCategory("Mains"));
    const QString drinks = runTask(MenuCatalogueWriter::addCategory("Drinks"));
    env.setDoc(menus() + "/" + mains + "/items/a", {{"name", "Dal"}, {"sortOrder", 1}});
    // No name, and a lower sortOrder than "Dal", so it must come first and show as "".
    env.setDoc(menus() + "/" + mains + "/items/b", {{"sortOrder", 0}});
    ASSERT_TRUE(waitUntil([&] { return itemNames(page, mains) == QStringList{"", "Dal"}; }));
    EXPECT_TRUE(isExpanded(page, mains)) << "the first card starts expanded";
    EXPECT_FALSE(isExpanded(page, drinks));
    QTest::mouseClick(child<QPushButton>(page, "categoryHeader_" + drinks), Qt::LeftButton);
    // Both conditions are needed, because a closed card also has no item names.
    ASSERT_TRUE(
        waitUntil([&] { return itemNames(page, drinks).isEmpty() && isExpanded(page, drinks); }));

    auto deleting = page->deleteMenuItem(mains, "a", "Dal");
    QPushButton* remove = dialogButton("confirmButton");
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    runTask(std::move(deleting));
    ASSERT_TRUE(waitUntil([&] { return itemNames(page, mains) == QStringList{""}; }));
    // 3 from the start, plus two added categories and one deleted item. The items written straight
    // to the store do not count.
    EXPECT_EQ(revision(), 6);
}

// Checks that the button makes room for both kinds of message bar, keeps clear of the bar through
// a resize and returns to its old place.
TEST_F(MenuScreensTest, AddItemButtonStaysAboveAMessageBar) {
    auto* page = push<AddMenuItemPage>([] { return new AddMenuItemPage; });
    auto* add = child<QPushButton>(page, "addItemButton");
    ASSERT_TRUE(waitUntil([&] { return add->isVisible(); }));
    // Maps to window coordinates, because rectangles of widgets with different parents cannot be
    // compared directly.
    const auto inWindow = [this](const QWidget* widget) {
        return QRect(widget->mapTo(&host, QPoint(0, 0)), widget->size());
    };
    const QRect resting = inWindow(add);

    ui::MessageBarOptions fixed;
    fixed.message = QStringLiteral("Menu item added");
    ui::MessageBarOptions floating;
    floating.title = QStringLiteral("Saved");
    floating.message = QStringLiteral("Menu item updated");
    floating.floating = true;
    // The floating bar is shown while the fixed one is still up, so this also covers one bar
    // following another. The positions are checked straight after show(), without a wait.
    for (const auto& options : {fixed, floating}) {
        ASSERT_TRUE(ui::MessageBar::show(options));
        const QRect bar = inWindow(ui::MessageBar::current());
        EXPECT_FALSE(bar.intersects(inWindow(add))) << options.message.toStdString();
        // Stricter than the check before it: the button must be above the bar, not merely beside
        // it.
        EXPECT_LT(inWindow(add).bottom(), bar.top()) << options.message.toStdString();
        EXPECT_TRUE(add->isVisible());
    }
    // The floating bar from the loop is still up here, so the resize has to place the bar and the
    // button again.
    host.resize(900, 700);
    spinFor(5);
    EXPECT_FALSE(inWindow(ui::MessageBar::current()).intersects(inWindow(add)))
        << "after the window resized";
    // Back to the first size, since the resting rectangle was measured there.
    host.resize(1100, 800);
    spinFor(5);

    ui::MessageBar::hideCurrent();
    EXPECT_EQ(inWindow(add), resting) << "the button goes back down once the bar is gone";
}

// The editor sheet on its own (what AddMenuItemSheet::show puts on a route).
class MenuItemSheetTest : public MenuScreensTest {
protected:
    // Default arguments give a sheet in add mode. Unlike AddMenuItemSheet::show, nothing here
    // reacts to closeRequested, so the sheet stays up after a save and a test can listen to the
    // signal itself.
    AddMenuItemSheet* openSheet(AddMenuItemSheet::Arguments arguments = {}) {
        return push<AddMenuItemSheet>([arguments] { return new AddMenuItemSheet(arguments); });
    }
};

// Without a category there is no choice field to mark as wrong, so the refusal has to come as a
// message.
TEST_F(MenuItemSheetTest, AddModeWithoutCategoriesAsksForOne) {
    auto* sheet = openSheet();
    auto* notice = child<QLabel>(sheet, "noCategoriesNotice");
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(notice->text(), "No categories yet. Add categories first.");
    // Name and price are valid, so the missing category is the one thing left to stop the save.
    child<QLineEdit>(sheet, "itemNameField")->setText("Dal");
    child<QLineEdit>(sheet, "priceField")->setText("90");
    runTask(sheet->saveMenuItem());
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Please select a category");
    // The collection group covers items under every category, so this shows that nothing was
    // written anywhere.
    EXPECT_EQ(runTask(env.db().collectionGroup("items").get()).size(), 0);
}

// Follows one sheet through the three pricing modes, checking which errors show at which moment,
// and ends with a half/full save.
TEST_F(MenuItemSheetTest, ValidatesAndSavesEachPriceForm) {
    const QString category = runTask(MenuCatalogueWriter::addCategory("Mains"));
    auto* sheet = openSheet();
    auto* categoryChoice = child<QComboBox>(sheet, "categoryChoice");
    // The category must have arrived before the first save, because "Select a category" is
    // expected on the choice field.
    ASSERT_TRUE(waitUntil([&] { return categoryChoice->count() == 1; }));
    const auto shownErrors = [&] {
        spinFor(5);
        return shownTexts(sheet, "fieldError");
    };
    const auto modeButton = [&](PricingMode mode) {
        return child<QPushButton>(sheet, QStringLiteral("pricingMode_%1").arg(int(mode)));
    };

    // The first attempt on an empty form; from here on errors follow the input without another
    // save.
    runTask(sheet->saveMenuItem());
    // Just three texts, because the error lines of the other two pricing modes are on hidden stack
    // pages.
    EXPECT_EQ(shownErrors(), (QStringList{"Select a category", "Enter item name", "Enter price"}));
    sheet->chooseCategory(category);
    child<QLineEdit>(sheet, "itemNameField")->setText("  Paneer  ");
    child<QLineEdit>(sheet, "priceField")->setText("-5");
    EXPECT_EQ(shownErrors(), QStringList{"Enter a valid price"});

    // Variants: the first switch shows one empty row; removing every row is refused.
    QTest::mouseClick(modeButton(PricingMode::variants), Qt::LeftButton);
    // The switch to variants must have supplied a row, as none was added by hand.
    ASSERT_NE(sheet->findChild<QLineEdit*>("variantTitle_0"), nullptr);
    // Leaves the list empty, which the save below answers with a message, there being no row to
    // show an error on.
    QTest::mouseClick(child<QToolButton>(sheet, "removeVariant_0"), Qt::LeftButton);
    spinFor(5);
    runTask(sheet->saveMenuItem());
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Add at least one variant");
    QTest::mouseClick(child<QPushButton>(sheet, "addVariantButton"), Qt::LeftButton);
    child<QLineEdit>(sheet, "variantTitle_0")->setText("Half");
    // Typing into the new row is enough to make its error show, as a save was attempted earlier.
    child<QLineEdit>(sheet, "variantPrice_0")->setText("abc");
    EXPECT_EQ(shownErrors(), QStringList{"Enter a valid price"});
    // After a failed save a row added then shows no errors until it is typed in.
    runTask(sheet->saveMenuItem());
    QTest::mouseClick(child<QPushButton>(sheet, "addVariantButton"), Qt::LeftButton);
    EXPECT_EQ(shownErrors(), QStringList{"Enter a valid price"});
    // A single space counts as typing, so the row now reports its blank title and also its
    // untouched price. The expected order is row 0's price, then row 1's title and price.
    child<QLineEdit>(sheet, "variantTitle_1")->setText(" ");
    EXPECT_EQ(shownErrors(), (QStringList{"Enter a valid price", "Enter title", "Enter price"}));
    QTest::mouseClick(child<QToolButton>(sheet, "removeVariant_1"), Qt::LeftButton);

    QTest::mouseClick(modeButton(PricingMode::halfFull), Qt::LeftButton);
    // The variant row with "abc" is still in the form during this part, yet the save below
    // succeeds: just the chosen mode's fields are validated.
    child<QLineEdit>(sheet, "halfPriceField")->setText("150");
    child<QLineEdit>(sheet, "fullPriceField")->setText(" 250 ");
    EXPECT_TRUE(shownErrors().isEmpty());
    QTest::mouseClick(modeButton(PricingMode::variants), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(sheet, "variantTitle_0")->text(), "Half")
        << "rows stay across switches";
    QTest::mouseClick(modeButton(PricingMode::halfFull), Qt::LeftButton);

    // Starts as false and is set from the signal's argument, so it tells a save from a cancel as
    // well as from no signal at all.
    bool closedWith = false;
    QObject::connect(sheet, &AddMenuItemSheet::closeRequested,
                     [&](bool saved) { closedWith = saved; });
    runTask(sheet->saveMenuItem());
    EXPECT_TRUE(closedWith);
    const auto items = runTask(env.db().collectionGroup("items").get()).docs();
    ASSERT_EQ(items.size(), 1);
    const Map stored = items[0].data();
    EXPECT_EQ(stored.value("name"), Value("Paneer"));
    EXPECT_EQ(stored.value("priceType"), Value("half_full"));
    // For a half/full item the general price is the full one, 250, not the half price of 150.
    EXPECT_EQ(stored.value("price"), Value(250.0));
    // The rows typed earlier stay in the form but are not stored with a half/full item.
    EXPECT_FALSE(stored.contains("variants"));
    EXPECT_EQ(stored.value("inStock"), Value(true));
}

// Moves an item to another category through the editor, then repeats the save from a sheet whose
// item is gone.
TEST_F(MenuItemSheetTest, EditModeMovesAnItemAndReportsFailures) {
    const QString from = runTask(MenuCatalogueWriter::addCategory("Starters"));
    const QString to = runTask(MenuCatalogueWriter::addCategory("Mains"));
    // There is no priceType here, so the form has to choose the variants mode from the list
    // itself. inStock is false to show that an edit keeps it instead of putting back the true of a
    // new item.
    env.setDoc(menus() + "/" + from + "/items/momo",
               {{"name", "Momos"},
                {"sortOrder", 0},
                {"inStock", false},
                {"variants", Array{Map{{"label", "Steamed"}, {"price", 90.0}}}}});
    AddMenuItemSheet::Arguments arguments;
    arguments.categoryId = from;
    arguments.categoryName = "Starters";
    arguments.itemId = "momo";
    arguments.initialData = env.getDoc(menus() + "/" + from + "/items/momo");
    auto* sheet = openSheet(arguments);
    EXPECT_EQ(child<QLabel>(sheet, "sheetTitle")->text(), "Edit Menu Item");
    EXPECT_TRUE(child<QLineEdit>(sheet, "variantPrice_0")->isVisible()) << "the variants form";
    EXPECT_EQ(child<QLineEdit>(sheet, "variantPrice_0")->text(), "90");
    auto* categoryChoice = child<QComboBox>(sheet, "categoryChoice");
    ASSERT_TRUE(waitUntil([&] { return categoryChoice->count() == 2; }));
    // The choice starts on the item's present category, taken from the arguments.
    EXPECT_EQ(categoryChoice->currentData().toString(), from);

    sheet->chooseCategory(to);
    runTask(sheet->saveMenuItem());
    // A move has to remove the old document as well as write the new one, or the item would be
    // listed twice.
    EXPECT_FALSE(env.exists(menus() + "/" + from + "/items/momo"));
    const auto moved = runTask(env.db().collection(menus() + "/" + to + "/items").get()).docs();
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0].get("inStock"), Value(false));
    // A stored variant's name is built from the item name and the label: "Momos" and "Steamed"
    // give "Momos (Steamed)".
    EXPECT_EQ(moved[0].get("variants").toArray()[0]["name"], Value("Momos (Steamed)"));

    // The item no longer exists where the sheet was opened: the update fails, the sheet stays.
    auto* stale = openSheet(arguments);
    // The arguments still point at the first category, from which the save above removed the item.
    ASSERT_TRUE(waitUntil([&] { return child<QComboBox>(stale, "categoryChoice")->count() == 2; }));
    bool closed = false;
    QObject::connect(stale, &AddMenuItemSheet::closeRequested, [&](bool) { closed = true; });
    runTask(stale->saveMenuItem());
    EXPECT_FALSE(closed);
    // The save button is hidden while a save runs, so seeing it again means the sheet has left the
    // saving state.
    EXPECT_TRUE(child<QPushButton>(stale, "saveMenuItemButton")->isVisible()) << "not saving";
    // Just the beginning is compared, because the rest is the text of the error that was thrown.
    EXPECT_TRUE(ui::MessageBar::currentMessage().startsWith("Could not update item: "))
        << ui::MessageBar::currentMessage().toStdString();
}

// An unknown preset name must lead to the picker, and cancelling that must not leave an empty
// seeder page behind.
TEST_F(MenuScreensTest, SeederWithAnUnknownPresetOpensThePickerAndCancelCloses) {
    auto* page = push<MenuSeederPage>([] { return new MenuSeederPage("nope"); });
    EXPECT_EQ(child<QLabel>(page, "seederTitle")->text(), "Menu Seeder");
    QPushButton* cancel = dialogButton("cancelButton");
    ASSERT_NE(cancel, nullptr);
    // Read while the picker is open, so it counts both the page and the dialog on it. Cancelling
    // removes both, hence depth - 2.
    const int depth = ui::Navigator::root().depth();
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ui::Navigator::root().depth() == depth - 2; }));
}

// Runs a whole import and checks the texts, the counts, the revision and the log.
TEST_F(MenuScreensTest, SeederPageImportsTheChosenPreset) {
    auto* page = push<MenuSeederPage>([] { return new MenuSeederPage("brisoletFernhill"); });
    EXPECT_EQ(child<QLabel>(page, "seederTitle")->text(), "Import Brisolet Restaurant Menu");
    auto* button = child<QPushButton>(page, "seedButton");
    // The button shows the '&' itself: it is not taken as a shortcut marker.
    const auto shown = [](QString text) { return text.replace("&&", "&"); };
    EXPECT_EQ(shown(button->text()), "Delete Old Menu & Import Brisolet Restaurant Menu");
    // With the "&&" pairs taken out no '&' may be left, since Qt would turn a single one into a
    // shortcut underline.
    EXPECT_FALSE(QString(button->text()).remove("&&").contains('&'))
        << button->text().toStdString();
    runTask(page->seedMenu());
    auto* done = child<QLabel>(page, "seederDone");
    EXPECT_TRUE(done->isVisible());
    EXPECT_EQ(done->text(),
              "Done! 15 categories, 106 items imported from Brisolet Restaurant Menu.");
    EXPECT_EQ(child<QLabel>(page, "categoriesCount")->text(), "15");
    EXPECT_EQ(child<QLabel>(page, "itemsCount")->text(), "106");
    EXPECT_EQ(shown(button->text()), "Re-Import Brisolet Restaurant Menu");
    // The import as a whole raises the revision by one, however many categories and items it
    // writes.
    EXPECT_EQ(revision(), 1);

    // The log's last line ("Done! …") is shown whole.
    auto* log = child<QTextEdit>(page, "seederLog");
    // Lets the log lay out and scroll before its position is measured.
    spinFor(20);
    const QTextBlock last = log->document()->lastBlock();
    EXPECT_TRUE(last.text().startsWith("Done! ")) << last.text().toStdString();
    // cursorRect() is in viewport coordinates, so a negative top or a bottom past the viewport's
    // height would mean the line is partly scrolled out.
    const QRect lastLine = log->cursorRect(QTextCursor(last));
    EXPECT_GE(lastLine.top(), 0);
    EXPECT_LE(lastLine.bottom(), log->viewport()->height()) << "the last line is cut off";
}

// Opens the sheet the way the app does, as a dialog, because the fitting to the window is done by
// the dialog layer.
TEST_F(MenuItemSheetTest, FitsTheWindowAtEverySizeAndClosesOnEscape) {
    runTask(MenuCatalogueWriter::addCategory("Mains"));
    // Kept unfinished while the sheet is resized; it completes when the sheet closes.
    auto showing = AddMenuItemSheet::show({});
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    auto* sheet = host.findChild<AddMenuItemSheet*>("menuItemSheet");
    ASSERT_NE(sheet, nullptr);
    // Wholly inside the host window.
    const auto inside = [&](const QWidget* widget) {
        const QRect rect(widget->mapTo(&host, QPoint(0, 0)), widget->size());
        return widget->isVisible() && host.rect().contains(rect);
    };
    // Covers windows wider and narrower than the sheet's maximum width, and ends on a larger one,
    // so growing again after shrinking is checked too.
    for (const QSize& size :
         {QSize(1366, 768), QSize(600, 768), QSize(420, 640), QSize(1100, 800)}) {
        host.resize(size);
        spinFor(30);
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        EXPECT_TRUE(inside(sheet));
        EXPECT_TRUE(inside(child(sheet, "saveMenuItemButton")));
        EXPECT_TRUE(inside(child(sheet, "closeSheet")));
        // The last of the three pricing buttons. It sits in the scrolling form, so this shows the
        // selector is in reach without scrolling.
        EXPECT_TRUE(inside(child(sheet, "pricingMode_2")));
    }
    // Sent to a field inside the sheet, so Escape has to work while the user is typing.
    QTest::keyClick(child<QLineEdit>(sheet, "itemNameField"), Qt::Key_Escape);
    // Closing without a save must give false to whoever awaits show().
    EXPECT_FALSE(runTask(std::move(showing)));
    EXPECT_FALSE(ui::Navigator::root().isDialogOpen());
}

// Paints a hovered button on a list card and counts the dark pixels in its area.
TEST_F(MenuScreensTest, HoveredCardButtonsPaintNoBlackBox) {
    auto* button = new QToolButton;
    button->setIcon(setupIcon(SetupIcon::bin, SetupPageStyle::red, 18));
    button->setToolTip("Delete");
    // An auto-raise button draws its panel only on hover, so the hovered state is the one worth
    // painting.
    button->setAutoRaise(true);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(new QLabel("Dal"), 1);
    layout->addWidget(button);
    // The card is a window of its own, outside host, so the test owns it; the row and button are
    // freed with it as its children.
    std::unique_ptr<QFrame> card(SetupPageStyle::listCard(row));
    card->resize(320, 64);
    card->show();
    spinFor(20);
    QTest::mouseMove(button);
    // Moving the mouse may not produce an enter event on every platform, so one is also sent by
    // hand.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button, &enter);
    spinFor(20);
    // Without the hover state the count below would be zero whatever the hover style paints.
    ASSERT_TRUE(button->underMouse() || button->testAttribute(Qt::WA_UnderMouse));
    // On an X server (scripts/test.d/x11-screens) what the server shows; offscreen the render.
    const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
    // Scaled to the card's size, so on a high-density screen one picture pixel still stands for
    // one widget coordinate in the loop below.
    const QImage picture = (onX ? card->screen()->grabWindow(card->winId()) : card->grab())
                               .toImage()
                               .scaled(card->size());
    const QRect area(button->mapTo(card.get(), QPoint(0, 0)), button->size());
    int black = 0;
    // QRect's bottom and right are the last rows and columns inside it, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // A grey value below 40 out of 255 counts as black, so nearly black shades are caught
            // too.
            black += qGray(picture.pixel(x, y)) < 40 ? 1 : 0;
        }
    }
    EXPECT_EQ(black, 0);
}

} // namespace
} // namespace velmora
