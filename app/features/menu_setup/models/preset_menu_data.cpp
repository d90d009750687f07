// The built-in preset menus: categories and dishes with their prices in whole rupees.

namespace velmora::detail {

// A const pointer at namespace scope is local to its source file by default. This declaration
// ahead of the definition gives it external linkage, so preset_menu.cpp can link to it. That file
// repeats the declaration itself instead of sharing a header, so a changed name or type has to be
// changed in both places. Another menu needs the same pair here, a matching declaration there and
// an entry in presetMenus(). The pointer is set to a literal at compile time, so it is ready
// whatever order static objects are initialised in.
extern const char* const kBrisoletMenuText;
// The raw string starts with a line break, which the parser sees as an empty line and skips.
// Backslashes are not escapes in here, and the text ends at the first closing parenthesis followed
// by a double quote, so that pair cannot occur in a dish name. This menu uses two price forms:
// "Paneer Tikka = 260" becomes a single price of 260, and "Paneer Chilli Dry = 150/260" becomes
// half 150 and full 260. The smaller portion has to stand first, because the parser goes by
// position and does not compare the numbers.
const char* const kBrisoletMenuText = R"(
## Soups
Tomato Soup = 70/120
Sweet Corn Veg Soup = 80/140
Hot and Sour Veg Soup = 80/140
Manchow Veg Soup = 80/140
Lemon Coriander Soup = 80/140
Chicken Clear Soup = 90/160
Chicken Manchow Soup = 100/170
Chicken Hot and Sour Soup = 100/170
Mushroom Soup = 90/150
## Veg Starters
Paneer Tikka = 260
Hara Bhara Kabab = 220
Veg Crispy = 200
Crispy Corn = 210
Paneer Chilli Dry = 150/260
Mushroom Chilli Dry = 140/240
Veg Manchurian Dry = 120/210
Honey Chilli Potato = 120/200
Paneer Pakoda = 180
Veg Spring Roll = 110/190
Baby Corn Chilli = 130/220
Mushroom Duplex = 240
## Non-Veg Starters
Chicken Tikka = 180/320
Tandoori Chicken = 240/440
Chicken Lollipop = 170/300
Chilli Chicken Dry = 160/290
Chicken 65 = 160/290
Fish Fingers = 320
Fish Amritsari = 340
Mutton Seekh Kabab = 360
Prawns Koliwada = 380
Chicken Seekh Kabab = 170/300
Chicken Pakoda = 220
Lemon Chicken = 170/300
## Tandoor Specials
Malai Tikka = 190/340
Afghani Chicken = 250/460
Reshmi Kabab = 180/320
Tangdi Kabab = 300
Paneer Malai Tikka = 280
Tandoori Mushroom = 240
## Veg Main Course
Paneer Butter Masala = 150/260
Kadai Paneer = 150/260
Shahi Paneer = 150/270
Palak Paneer = 140/250
Mix Veg = 120/210
Malai Kofta = 150/260
Veg Kolhapuri = 130/230
Chana Masala = 110/190
Paneer Lababdar = 160/280
Aloo Gobi = 100/180
Bhindi Masala = 190
Dum Aloo = 110/190
## Non-Veg Main Course
Butter Chicken = 200/360
Chicken Tikka Masala = 200/360
Kadai Chicken = 190/340
Chicken Curry = 170/300
Chicken Handi = 200/360
Mutton Rogan Josh = 260/480
Mutton Curry = 250/460
Fish Curry = 360
Egg Curry = 180
Chicken Kolhapuri = 190/340
Egg Bhurji = 140
## Dal
Dal Tadka = 100/170
Dal Fry = 100/170
Dal Makhani = 130/220
Dal Palak = 110/190
Dal Khichdi = 200
## Rice
Steamed Rice = 70/120
Jeera Rice = 90/150
Veg Pulao = 110/190
Peas Pulao = 110/190
Curd Rice = 160
Ghee Rice = 170
Lemon Rice = 150
## Biryani
Veg Biryani = 140/240
Paneer Biryani = 160/280
Chicken Dum Biryani = 180/320
Chicken Tikka Biryani = 200/350
Mutton Biryani = 240/440
Egg Biryani = 150/260
## Breads
Tandoori Roti = 20
Butter Roti = 25
Plain Naan = 40
Butter Naan = 50
Garlic Naan = 60
Lachha Paratha = 55
Missi Roti = 45
Cheese Naan = 90
Stuffed Kulcha = 80
Rumali Roti = 30
Aloo Paratha = 70
Paneer Paratha = 90
## Chinese Veg
Veg Hakka Noodles = 110/190
Veg Schezwan Noodles = 120/200
Veg Fried Rice = 110/190
Schezwan Fried Rice = 120/200
Veg Manchurian Gravy = 130/220
Chilli Paneer Gravy = 150/260
## Chinese Non-Veg
Chicken Hakka Noodles = 140/240
Chicken Fried Rice = 140/240
Egg Fried Rice = 120/210
Chicken Manchurian Gravy = 160/280
Chilli Chicken Gravy = 160/290
Dragon Chicken = 180/320
## Momos
Veg Steamed Momos = 80/140
Veg Fried Momos = 90/160
Paneer Momos = 100/180
Chicken Steamed Momos = 100/180
Chicken Fried Momos = 110/200
Chicken Tandoori Momos = 130/230
## Rolls
Veg Roll = 90
Paneer Tikka Roll = 130
Egg Roll = 90
Chicken Tikka Roll = 140
Double Egg Chicken Roll = 160
Mutton Seekh Roll = 170
## Sandwiches and Burgers
Veg Grilled Sandwich = 110
Cheese Corn Sandwich = 130
Paneer Tikka Sandwich = 140
Chicken Club Sandwich = 170
Veg Burger = 100
Chicken Burger = 140
Paneer Burger = 130
French Fries = 100
## Pizza
Margherita Pizza = 180
Farmhouse Pizza = 240
Paneer Tikka Pizza = 260
Chicken Tikka Pizza = 290
BBQ Chicken Pizza = 310
Veg Supreme Pizza = 260
## Salads and Raita
Green Salad = 80
Kachumber Salad = 90
Boondi Raita = 90
Mix Veg Raita = 100
Papad Roasted = 20
Masala Papad = 50
## Desserts
Gulab Jamun = 60
Rasmalai = 90
Gajar Halwa = 110
Kulfi = 80
Ice Cream Scoop = 70
Brownie with Ice Cream = 160
Phirni = 80
Shahi Tukda = 120
## Beverages
Masala Chai = 30
Filter Coffee = 40
Cold Coffee = 110
Sweet Lassi = 80
Salted Lassi = 70
Fresh Lime Soda = 70
Mineral Water = 20
Soft Drink = 40
Buttermilk = 40
Mango Lassi = 100
Virgin Mojito = 120
)";

// The order of the lines is the order of the parsed menu, for categories as well as for the dishes
// in them. A dish belongs to the nearest heading above it, so headings carry structure and are not
// just labels. Without the "## Soups" line below, its seven soups would join the four Welcome
// Drinks as one category of eleven items. Moving a dish to another category therefore means moving
// its line, and a new heading placed in the middle of a block takes over the dishes below it.
extern const char* const kTavorineMenuText;
// This text uses all the price forms. "Chicken Wings = 6 pcs:190; 12 pcs:350" contains a colon, so
// it is split at the semicolon into two variants, labelled 6 pcs at 190 and 12 pcs at 350. "Veg
// Kabab Platter = 520 | Paneer tikka, ..." is cut at the bar: 520 stays the single price and the
// rest becomes the description of what is included. Commas have no meaning to the parser, so that
// list stays one string. The number of variants is free, as with three for Veg Momos and two for
// Chicken Momos.
const char* const kTavorineMenuText = R"(
## Welcome Drinks
Aam Panna = 80
Jaljeera = 70
Kokum Sherbet = 80
Rose Sharbat = 90
## Soups
Cream of Tomato = 120
Cream of Mushroom = 140
Veg Talumein Soup = 70/130
Chicken Talumein Soup = 90/160
Mutton Paya Shorba = 180
Murgh Shorba = 160
Sweet Corn Chicken Soup = 90/160
## Chaat Corner
Pani Puri = 60
Sev Puri = 70
Dahi Puri = 80
Papdi Chaat = 90
Aloo Tikki Chaat = 100
Raj Kachori = 120
Bhel Puri = 70
Dahi Bhalla = 100
## Veg Appetizers
Tandoori Paneer Tikka = 150/270
Achari Paneer Tikka = 150/270
Dahi Ke Kabab = 240
Corn Cheese Balls = 220
Veg Seekh Kabab = 230
Stuffed Mushroom = 260
Tandoori Aloo = 210
Paneer Pakora = 110/200
Veg Manchurian Dry = 120/210
## Non-Veg Appetizers
Murgh Malai Kabab = 180/330
Chicken Banjara Kabab = 180/330
Lahori Chicken = 190/340
Mutton Galouti Kabab = 380
Fish Tikka = 360
Tandoori Prawns = 420
Chicken Wings = 6 pcs:190; 12 pcs:350
Chicken Tikka Platter = 250 gm:260; 500 gm:490
Mutton Boti Kabab = 250 gm:340; 500 gm:640
Paneer Tikka Platter = 250 gm:220; 500 gm:410
Chicken Seekh Kabab = 180/320
Amritsari Fish = 200/360
## Platters
Veg Kabab Platter = 520 | Paneer tikka, hara bhara kabab, tandoori aloo, mushroom tikka
Non-Veg Kabab Platter = 690 | Chicken tikka, malai kabab, seekh kabab, fish tikka
Mixed Grill Platter = 780 | Tandoori chicken, mutton seekh, prawns, paneer tikka
Chinese Veg Platter = 480 | Crispy corn, spring rolls, veg manchurian, chilli potato
Chinese Non-Veg Platter = 560 | Chilli chicken, chicken lollipop, dragon chicken, fish fingers
## Paneer Specials
Paneer Makhani = 150/270
Paneer Do Pyaza = 150/270
Paneer Tikka Masala = 160/280
Paneer Bhurji = 150/260
Methi Malai Paneer = 160/280
Kadai Paneer = 150/270
Paneer Pasanda = 300
## Sabzi
Veg Jalfrezi = 120/210
Bhindi Do Pyaza = 120/210
Baingan Bharta = 110/200
Aloo Jeera = 100/180
Mushroom Masala = 140/250
Navratan Korma = 150/260
Sarson Ka Saag = 230
Dum Aloo Kashmiri = 120/210
Gobi Masala = 200
## Chicken Curries
Murgh Makhanwala = 200/370
Chicken Chettinad = 200/360
Chicken Saagwala = 190/350
Chicken Lababdar = 200/370
Chicken Do Pyaza = 190/340
Chicken Changezi = 210/380
Chicken Rara = 210/380
Chicken Kali Mirch = 360
## Mutton Curries
Mutton Korma = 260/480
Laal Maas = 270/500
Mutton Bhuna = 260/480
Keema Matar = 240/440
Nalli Nihari = 560
Mutton Rogan Josh = 270/490
## Seafood
Goan Fish Curry = 380
Prawns Masala = 420
Fish Tawa Fry = 360
Crab Masala = 480
Prawns Balchao = 440
## Dal and Kadhi
Dal Tadka = 90/160
Dal Makhani = 120/210
Punjabi Kadhi = 100/180
Dal Panchmel = 110/190
## Rice and Pulao
Plain Rice = 60/110
Jeera Rice = 80/140
Kashmiri Pulao = 120/210
Matar Pulao = 100/180
Khichdi = 180
## Biryani
Hyderabadi Veg Biryani = 140/250
Subz Dum Biryani = 140/250
Hyderabadi Chicken Biryani = 190/340
Lucknowi Chicken Biryani = 190/340
Mutton Dum Biryani = 250/460
Prawns Biryani = 280/520
Egg Dum Biryani = 150/260
## Tandoori Breads
Tandoori Roti = 20
Butter Tandoori Roti = 25
Naan = 40
Butter Naan = 50
Garlic Butter Naan = 65
Pudina Paratha = 60
Amritsari Kulcha = 90
Roomali Roti = 35
Mini Bread Basket = 180 | Two butter naan, one garlic naan, one laccha paratha
Family Bread Basket = 320 | Four butter naan, two garlic naan, two kulcha
## South Indian
Plain Dosa = 90
Masala Dosa = 120
Mysore Masala Dosa = 140
Onion Uttapam = 130
Idli Sambar = 80
Medu Vada = 90
Rava Dosa = 130
Idli = 2 pcs:60; 4 pcs:110
Paneer Dosa = 160
## Indo-Chinese
Veg Hakka Noodles = 110/190
Chicken Hakka Noodles = 140/240
Veg Fried Rice = 110/190
Chicken Fried Rice = 140/240
Chilli Paneer = 150/260
Chilli Chicken = 160/290
Veg Manchurian = 120/210
American Chopsuey = 220
## Momos
Veg Momos = Steamed:90; Fried:110; Tandoori:130
Chicken Momos = Steamed:110; Fried:130
Paneer Momos = Steamed:110; Fried:130
## Continental
Grilled Chicken = 320
Fish and Chips = 380
Pasta Alfredo = 260
Pasta Arrabiata = 240
Baked Vegetables = 260
Chicken Stroganoff = 340
Veg Au Gratin = 280
## Pizza
Margherita = S:160; M:260; L:360
Farm Fresh Veggie = S:200; M:320; L:440
## Burgers and Wraps
Aloo Tikki Burger = 90
Crispy Chicken Burger = 150
Paneer Wrap = 140
Chicken Wrap = 160
Falafel Wrap = 150
## Thalis
Mini Veg Thali = 180 | Dal, one sabzi, rice, two roti, salad
Deluxe Veg Thali = 260 | Paneer, dal makhani, sabzi, jeera rice, two naan, raita, sweet
Chicken Thali = 320 | Chicken curry, dal, rice, two roti, salad, sweet
Mutton Thali = 380 | Mutton curry, dal, rice, two roti, salad, sweet
South Indian Thali = 240 | Sambar, rasam, poriyal, rice, curd, papad, payasam
## Raita and Salads
Plain Curd = 60
Boondi Raita = 80
Pineapple Raita = 100
Green Salad = 70
Onion Salad = 40
Russian Salad = 140
## Desserts
Gulab Jamun = 2 pcs:60; 4 pcs:110
Rasgulla = 2 pcs:60; 4 pcs:110
Moong Dal Halwa = 130
Kesar Pista Kulfi = 90
Chocolate Brownie = 140
Fruit Custard = 110
Vanilla = 70
Chocolate = 80
Butterscotch = 80
Kesar Badam Sundae = 160
Chocolate Shake = 140
Strawberry Shake = 140
Mango Shake = 130
Oreo Shake = 160
## Hot Beverages
Masala Tea = 30
Green Tea = 50
Hot Coffee = 60
Hot Chocolate = 120
Kashmiri Kahwa = 90
## Cold Beverages
Fresh Lime Water = 60
Cold Coffee = 120
Iced Tea = 100
Sweet Lassi = 80
Mineral Water = 20
)";

// Some characters steer the parser and need care in a new line. The first equals sign ends the
// name, a bar starts the included contents, and between the two a colon means variants, which are
// separated by semicolons, while a slash without a colon means half and full. Before the equals
// sign, colons, slashes and digits are plain text. Prices are bare numbers: "1,200" or a number
// with a currency sign would not stop the import but would be stored as 0.
extern const char* const kOmbrisaMenuText;
// Headings are taken whole, so "Mutton, Seafood and Eggs" is one category despite its comma. Only
// the outer spaces of a label are trimmed: "Samosa = 2 pcs:40; 4 pcs:75" gives the labels 2 pcs
// and 4 pcs with their inner space. Pizzas in one category may differ in form, such as three sizes
// for Classic Margherita, two for Paneer Makhani Pizza and a single price for Veggie Delight
// Pizza. Each menu has its own prices: Tandoori Roti is 18 here but 20 in the Brisolet text, so a
// change in one does not reach the other.
const char* const kOmbrisaMenuText = R"(
## Breakfast
Poha = 60
Upma = 60
Aloo Paratha with Curd = 90
Paneer Paratha with Curd = 110
Gobi Paratha with Curd = 100
Puri Bhaji = 90
Masala Omelette = 80
Bread Omelette = 90
Butter Toast = 50
Vada Pav = 40
Misal Pav = 100
Sabudana Khichdi = 80
## Soups
Tomato Basil Soup = 110
Minestrone Soup = 130
Broccoli Almond Soup = 150
Veg Sweet Corn Soup = 70/120
Veg Hot and Sour Soup = 70/120
Chicken Sweet Corn Soup = 90/150
Chicken Lemon Coriander Soup = 90/150
Thai Chicken Soup = 170
## Salads
Caesar Salad = 220
Greek Salad = 240
Chicken Caesar Salad = 280
Sprout Salad = 140
Fruit Salad = 150
Quinoa Salad = 260
## Veg Snacks
Samosa = 2 pcs:40; 4 pcs:75
Kachori = 2 pcs:50; 4 pcs:90
Paneer Pakoda = 150
Onion Bhaji = 100
Cheese Garlic Bread = 140
Nachos with Salsa = 180
Peri Peri Fries = 130
Potato Wedges = 140
Veg Cutlet = 110
Corn Chaat = 100
## Non-Veg Snacks
Chicken Nuggets = 180
Chicken Popcorn = 190
Fish Pakoda = 260
Egg Pakoda = 120
Chicken Cutlet = 170
Keema Pav = 200
Chicken Seekh = 6 pcs:220; 12 pcs:420
## Tandoor Veg
Paneer Tikka = 250
Malai Paneer Tikka = 270
Tandoori Gobi = 200
Tandoori Soya Chaap = 220
Malai Soya Chaap = 240
Achari Mushroom Tikka = 240
## Tandoor Non-Veg
Tandoori Chicken = 250/460
Chicken Tikka = 180/330
Chicken Malai Tikka = 190/350
Chicken Hariyali Tikka = 190/350
Mutton Seekh Kabab = 380
Tandoori Pomfret = 480
Tandoori Fish Tikka = 390
## Veg Curries
Paneer Butter Masala = 150/260
Kadhai Paneer = 150/260
Matar Paneer = 140/240
Palak Paneer = 140/240
Mix Vegetable = 120/210
Malai Kofta = 150/260
Aloo Matar = 100/180
Bhindi Fry = 110/190
Lasooni Methi = 200
Veg Makhanwala = 120/220
Mushroom Matar = 230
Rajma Masala = 180
## Chicken Curries
Butter Chicken = 200/360
Chicken Tikka Masala = 200/360
Kadhai Chicken = 190/340
Chicken Kolhapuri = 190/340
Chicken Korma = 190/350
Chicken Bhuna = 190/340
Chicken Curry Home Style = 170/300
Chicken Keema = 180/320
## Mutton, Seafood and Eggs
Mutton Rogan Josh = 260/480
Mutton Masala = 250/460
Mutton Kolhapuri = 260/480
Fish Masala = 360
Prawns Curry = 420
Surmai Fry = 450
Bombil Fry = 320
Egg Masala = 160
Egg Bhurji = 130
Egg Curry = 150
Boiled Eggs = 2 pcs:40; 4 pcs:75
## Dal
Dal Fry = 90/160
Dal Tadka = 90/160
Dal Makhani = 120/210
Dal Palak = 170
Moong Dal = 150
## Rice
Steamed Rice = 60/110
Jeera Rice = 80/140
Veg Pulao = 100/180
Veg Fried Rice = 100/180
Curd Rice = 140
Masala Rice = 150
Dal Khichdi = 170
## Biryani
Veg Dum Biryani = 130/230
Paneer Tikka Biryani = 150/270
Chicken Biryani = 170/300
Chicken Tikka Biryani = 190/340
Mutton Biryani = 240/440
Prawns Biryani = 300
Egg Biryani = 200
## Breads
Tandoori Roti = 18
Butter Roti = 22
Plain Naan = 35
Butter Naan = 45
Garlic Naan = 55
Cheese Garlic Naan = 90
Lachha Paratha = 50
Pudina Paratha = 55
Missi Roti = 40
Kulcha = 45
Onion Kulcha = 70
Rumali Roti = 30
## Chinese
Veg Hakka Noodles = 100/180
Chicken Hakka Noodles = 130/230
Schezwan Noodles = 110/190
Chicken Schezwan Rice = 240
Veg Manchurian = 110/200
Chilli Paneer = 140/250
Chilli Chicken = 150/270
Chicken Manchurian = 260
Crispy Honey Chilli Potato = 180
Singapore Noodles = 210
Triple Schezwan Rice = 260
## Pasta
Penne Arrabiata = 220
Penne Alfredo = 240
Pink Sauce Pasta = 240
Pesto Pasta = 260
Chicken Alfredo Pasta = 290
Mac and Cheese = 230
Spaghetti Aglio Olio = 230
## Pizza
Classic Margherita = Regular:180; Medium:300; Large:420
Paneer Makhani Pizza = Regular:240; Medium:380
Chicken Tikka Pizza = Regular:260; Medium:420
Veggie Delight Pizza = 260
Corn and Cheese Pizza = 230
Mushroom Olive Pizza = 270
Tandoori Paneer Pizza = 280
Pepper BBQ Chicken Pizza = 320
## Burgers, Sandwiches and Wraps
Veg Burger = 90
Cheese Burger = 110
Paneer Burger = 130
Chicken Burger = 140
Chicken Cheese Burger = 160
Bombay Masala Toast = 100
Veg Club Sandwich = 150
Chicken Club Sandwich = 180
Egg Mayo Sandwich = 130
Paneer Tikka Sandwich = 150
Grilled Cheese Sandwich = 120
Veg Frankie = 90
Paneer Frankie = 120
Chicken Frankie = 130
Egg Frankie = 100
Mutton Frankie = 160
Mexican Veg Wrap = 150
Chicken Shawarma = 140
## Desserts
Gulab Jamun = 60
Rasmalai = 90
Gajar Ka Halwa = 110
Chocolate Lava Cake = 150
Sizzling Brownie = 190
Caramel Custard = 120
Shrikhand = 90
Kheer = 90
Cheesecake Slice = 190
Tiramisu = 220
## Hot Beverages
Cutting Chai = 20
Masala Tea = 30
Ginger Tea = 30
Lemon Tea = 40
Filter Coffee = 40
Cappuccino = 110
Cafe Latte = 120
Hot Chocolate = 140
## Cold Beverages
Cold Coffee = 120
Lemon Iced Tea = 110
Fresh Lime Soda = 70
Masala Chaas = 40
Sweet Lassi = 80
Mango Lassi = 100
Virgin Mojito = 130
Mineral Water = 20
Soft Drinks = 40
Coconut Water = 60
Fresh Orange Juice = 110
## Shakes and Ice Creams
Chocolate Shake = 140
Vanilla Shake = 120
Strawberry Shake = 140
Banana Shake = 110
Kitkat Shake = 170
Berry Smoothie = 180
Mango Smoothie = 170
Shake of the Day = Regular:120; Medium:150; Large:170
Vanilla Scoop = 60
Chocolate Scoop = 70
Butterscotch Scoop = 70
Sundae = 160
Falooda = 150
)";

// The controller test imports this menu and expects exactly 15 categories and 106 items, both in
// the counters and in the closing status line. The 15 are the headings below, from Starters to
// Thali, and the 106 are the dish lines under them, starting with 12 starters and 6 soups. Adding
// or removing a dish or a heading therefore means changing those expectations too; one more dish
// would make it 107. Changing only a price or a name leaves the counts alone. A dish with several
// variants still counts as one item, because the count goes by lines.
extern const char* const kBrisoletFernhillMenuText;
// "Today's Special" at the end of Beverages has no equals sign, so it becomes an item with a name
// and no price of any form. It still counts as a dish, and is the ninth in its category. Code that
// uses the parsed menu must therefore accept items whose price fields and variants are all unset.
// Variant labels need not be sizes: "Lassi = Sweet:70; Salted:60" gives two flavours, kept in the
// written order although the second is cheaper. Wherever a line gives two prices with a slash, as
// in "Hakka Noodles = 90/160", they are read as half and full.
const char* const kBrisoletFernhillMenuText = R"(
## Starters
Paneer Tikka = 240
Paneer Chilli = 230
Crispy Corn = 190
Hara Bhara Kabab = 200
Veg Manchurian Dry = 180
Chicken Tikka = 290
Chicken Lollipop = 150/270
Chilli Chicken = 150/270
Chicken 65 = 260
Fish Fry = 320
Mushroom Chilli = 220
Chicken Seekh Kabab = 160/290
## Soups
Tomato Soup = 90
Sweet Corn Soup = 90
Hot and Sour Soup = 100
Manchow Soup = 100
Chicken Soup = 120
Lemon Coriander Soup = 100
## Paneer
Paneer Butter Masala = 240
Kadai Paneer = 240
Paneer Tikka Masala = 260
Palak Paneer = 230
Matar Paneer = 220
Paneer Bhurji = 250
Shahi Paneer = 250
## Vegetables
Mix Veg = 190
Veg Kolhapuri = 200
Aloo Gobi = 170
Jeera Aloo = 150
Bhindi Masala = 180
Chana Masala = 170
Malai Kofta = 240
Dum Aloo = 180
Mushroom Masala = 210
## Chicken
Butter Chicken = 170/320
Chicken Curry = 150/280
Kadai Chicken = 160/300
Chicken Handi = 170/320
Chicken Masala = 300
Chicken Tikka Masala = 330
Chicken Kolhapuri = 160/300
## Mutton
Mutton Curry = 240/440
Mutton Masala = 460
Mutton Rogan Josh = 480
Mutton Keema = 420
Mutton Handi = 250/460
## Dal
Dal Fry = 140
Dal Tadka = 150
Dal Makhani = 190
Yellow Dal = 130
## Rice
Steamed Rice = 100
Jeera Rice = 130
Veg Pulao = 160
Veg Fried Rice = 170
Curd Rice = 140
Ghee Rice = 150
## Biryani
Veg Biryani = 120/210
Chicken Biryani = 160/290
Mutton Biryani = 220/400
Egg Biryani = 190
## Breads
Tandoori Roti = 15
Butter Roti = 20
Naan = 35
Butter Naan = 45
Garlic Naan = 55
Lachha Paratha = 50
Rumali Roti = 25
Kulcha = 45
Aloo Paratha = 60
Missi Roti = 35
## Chinese
Veg Noodles = 160
Chicken Noodles = 190
Chicken Fried Rice = 190
Egg Fried Rice = 170
Schezwan Fried Rice = 180
Veg Manchurian Gravy = 190
Hakka Noodles = 90/160
## Snacks
French Fries = 90
Veg Sandwich = 80
Cheese Sandwich = 100
Veg Pakoda = 90
Samosa = 2 pcs:40; 4 pcs:75
Masala Papad = 40
Roasted Papad = 15
Onion Pakoda = 90
## Desserts
Gulab Jamun = 50
Rasgulla = 50
Ice Cream = 60
Kheer = 70
Gajar Halwa = 90
Rasmalai = 80
## Beverages
Tea = 20
Coffee = 30
Cold Coffee = 90
Lassi = Sweet:70; Salted:60
Buttermilk = 30
Fresh Lime Soda = 60
Soft Drink = 40
Mineral Water = 20
Today's Special
## Thali
Veg Thali = 180
Special Veg Thali = 240
Chicken Thali = 260
Mutton Thali = 320
Fish Thali = 300
Mini Thali = 140
)";

} // namespace velmora::detail
