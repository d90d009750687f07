/*
 * Checks the settings store against real INI files in temporary folders. Most checks write through
 * one store and read through another opened later on the same path, so that they see what reached
 * the disk and not what the writer holds in memory. The test of defaults uses the process-wide
 * instance instead, redirected for its duration.
 */
#include "platform/settings/settings_store.h"

#include "platform/settings/testing/scoped_test_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::settings {
namespace {

// Covers values that the INI format could change: text with quotes and commas, and lists of two,
// one and no elements.
TEST(SettingsStoreTest, ValuesSurviveAReopenOfTheFile) {
    QTemporaryDir dir;
    // The "nested" folder does not exist yet, so opening the store has to create it.
    const QString path = dir.filePath(QStringLiteral("nested/velmora.ini"));
    {
        SettingsStore store(path);
        store.setBool(QStringLiteral("login_remember_me"), true);
        store.setInt(QStringLiteral("app_tab_mode_index"), 2);
        store.setString(QStringLiteral("login_saved_email"), QStringLiteral("a@b.in"));
        // A comma separates list elements in an INI file; this string must come back whole and not
        // split into a list.
        store.setString(QStringLiteral("menu_cache_v1_r1"),
                        QStringLiteral("[{\"name\":\"Tea, masala\",\"price\":20}]"));
        // The second element has a comma of its own, so two elements must not come back as three.
        store.setStringList(QStringLiteral("selectedCategories"),
                            {QStringLiteral("Starters"), QStringLiteral("Main, veg")});
        store.setStringList(QStringLiteral("one"), {QStringLiteral("only")});
        store.setStringList(QStringLiteral("none"), {});
        // No explicit sync: every set is already on disk.
    }
    SettingsStore reopened(path);
    EXPECT_TRUE(reopened.getBool(QStringLiteral("login_remember_me")));
    EXPECT_EQ(reopened.getInt(QStringLiteral("app_tab_mode_index")), 2);
    EXPECT_EQ(reopened.getString(QStringLiteral("login_saved_email")), QStringLiteral("a@b.in"));
    EXPECT_EQ(reopened.getString(QStringLiteral("menu_cache_v1_r1")),
              QStringLiteral("[{\"name\":\"Tea, masala\",\"price\":20}]"));
    EXPECT_EQ(reopened.getStringList(QStringLiteral("selectedCategories")),
              (QStringList{QStringLiteral("Starters"), QStringLiteral("Main, veg")}));
    EXPECT_EQ(reopened.getStringList(QStringLiteral("one")), QStringList{QStringLiteral("only")});
    EXPECT_TRUE(reopened.containsKey(QStringLiteral("none")));
    // The default passed here differs from an empty list, so it would show up if the stored empty
    // list were taken for a missing key.
    EXPECT_EQ(reopened.getStringList(QStringLiteral("none"), {QStringLiteral("default")}),
              QStringList{});
}

// The file holds the device session id and the saved e-mail: the owner's only, with its
// folder, also after it was rewritten.
TEST(SettingsStoreTest, TheFileAndItsFolderAreTheOwnersOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Velmora/velmora.ini"));
    {
        SettingsStore store(path);
        store.setString(QStringLiteral("login_saved_email"), QStringLiteral("a@b.in"));
        // A second write makes the store replace a file that already has content, which is where
        // permissions could be lost.
        store.setString(QStringLiteral("login_saved_email"), QStringLiteral("c@d.in"));
    }
    SettingsStore reopened(path);
    reopened.setBool(QStringLiteral("login_remember_me"), true);
    // Qt reports the current user's rights next to the owner's, so both sets are expected.
    // Comparing for equality also rules out any group or other bit.
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    // The folder needs the execute bits as well, or its owner could not reach the file inside.
    EXPECT_EQ(QFile::permissions(dir.filePath(QStringLiteral("Velmora"))),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_EQ(reopened.getString(QStringLiteral("login_saved_email")), QStringLiteral("c@d.in"));
}

// The defaults passed in differ from the getters' built-in ones (true against false, 5 against 0),
// so a getter that ignored its argument would fail.
TEST(SettingsStoreTest, MissingOrMistypedKeysGiveTheDefault) {
    testing::ScopedTestSettings scoped;
    auto& store = SettingsStore::instance();
    EXPECT_EQ(store.filePath(), scoped.filePath());
    EXPECT_FALSE(store.containsKey(QStringLiteral("x")));
    EXPECT_TRUE(store.getBool(QStringLiteral("x"), true));
    EXPECT_EQ(store.getInt(QStringLiteral("x"), 5), 5);
    EXPECT_EQ(store.getString(QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
    store.setString(QStringLiteral("text"), QStringLiteral("abc"));
    // "abc" is present but is no number, so the key exists and the default is still given.
    EXPECT_EQ(store.getInt(QStringLiteral("text"), 3), 3);
    EXPECT_TRUE(store.getBool(QStringLiteral("text"), true));
    store.setString(QStringLiteral("number"), QStringLiteral("12"));
    EXPECT_EQ(store.getInt(QStringLiteral("number")), 12);
    store.remove(QStringLiteral("number"));
    EXPECT_FALSE(store.containsKey(QStringLiteral("number")));
}

// Both stores are opened before either writes. The second one's write must therefore merge with
// the file, as replacing it with what was there at opening would drop "a".
TEST(SettingsStoreTest, TwoStoresOnOneFileDoNotLoseEachOthersKeys) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.ini"));
    SettingsStore first(path);
    SettingsStore second(path);
    first.setString(QStringLiteral("a"), QStringLiteral("1"));
    second.setString(QStringLiteral("b"), QStringLiteral("2"));
    SettingsStore reader(path);
    EXPECT_EQ(reader.getString(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(reader.getString(QStringLiteral("b")), QStringLiteral("2"));
}

} // namespace
} // namespace velmora::settings
