/*
 * Tests the settings controller without its page. One test feeds typed configurations to
 * configured(), the other restores the defaults first without and then with the environment
 * variables that supply them. Notices are collected with a prefix telling success from failure, so
 * one string comparison checks both.
 */
#include "app/features/zomato/controllers/imagekit_settings_controller.h"

#include "app/core/testing/core_test_environment.h"
#include "app/features/zomato/testing/media_test_environment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;

class ImageKitSettingsControllerTest : public ::testing::Test {
protected:
    // Clearing the cache here and in the destructor keeps a configuration loaded by one test from
    // reaching another.
    ImageKitSettingsControllerTest() {
        ImageKitSettings::clearCache();
        QObject::connect(&controller, &ImageKitSettingsController::notice,
                         [this](const QString& message, bool success) {
                             notices.append((success ? "ok: " : "failed: ") + message);
                         });
    }
    ~ImageKitSettingsControllerTest() override { ImageKitSettings::clearCache(); }

    testing::CoreTestEnvironment m_env;
    testing::MediaTestEnvironment m_media;
    ImageKitSettingsController controller;
    QStringList notices;
};

TEST_F(ImageKitSettingsControllerTest, WhatIsTypedIsConfiguredOnlyWhenUsable) {
    const ImageKitConfig full = m_media.config();
    ImageKitConfig cutPrivate = full;
    // Drops the first eight characters, so the key is neither valid nor empty and configured()
    // must refuse it.
    cutPrivate.privateKey = full.privateKey.mid(8);
    ImageKitConfig noEndpoint = full;
    noEndpoint.urlEndpoint.clear();
    ImageKitConfig padded = full;
    // Spaces and an extra slash are slips of pasting that normalized() removes before the check.
    padded.publicKey = "  " + full.publicKey + " ";
    padded.urlEndpoint += "/";
    const struct {
        const char* what;
        ImageKitConfig typed;
        bool configured;
    } cases[] = {
        {"all three", full, true},
        {"spaces and a trailing slash", padded, true},
        {"a cut private key", cutPrivate, false},
        {"no endpoint", noEndpoint, false},
        {"nothing", ImageKitConfig{}, false},
    };
    for (const auto& c : cases) {
        controller.setTyped(c.typed);
        // The case's name is printed on failure, since the loop shares one line for all cases.
        EXPECT_EQ(controller.configured(), c.configured) << c.what;
    }
}

TEST_F(ImageKitSettingsControllerTest, RestoringDefaultsLoadsThemOrSaysWhyNot) {
    QSignalSpy loaded(&controller, &ImageKitSettingsController::loaded);
    runTask(controller.restoreDefaults()); // the operator provides none
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0],
              "failed: Could not restore defaults: " + ImageKitSettings::kIncompleteMessage);
    EXPECT_FALSE(controller.restoring());
    // A failed restore must not reload the fields.
    EXPECT_EQ(loaded.count(), 0);

    qputenv("VELMORA_IMAGEKIT_PUBLIC_KEY", m_media.kPublicKey.toUtf8());
    qputenv("VELMORA_IMAGEKIT_PRIVATE_KEY", m_media.kPrivateKey.toUtf8());
    // The added slash checks that defaults are normalized too: typed() is compared below with a
    // configuration that lacks it.
    qputenv("VELMORA_IMAGEKIT_URL_ENDPOINT", (m_media.standIn().urlEndpoint() + "/").toUtf8());
    runTask(controller.restoreDefaults());
    // Variables belong to the whole process, so they are removed straight after the restore,
    // before the checks, and later tests start without defaults.
    qunsetenv("VELMORA_IMAGEKIT_PUBLIC_KEY");
    qunsetenv("VELMORA_IMAGEKIT_PRIVATE_KEY");
    qunsetenv("VELMORA_IMAGEKIT_URL_ENDPOINT");
    EXPECT_EQ(loaded.count(), 1);
    // The load inside restoreDefaults() is the first to succeed here, and it ends the initial
    // loading state.
    EXPECT_FALSE(controller.loading());
    EXPECT_EQ(controller.typed(), m_media.config());
    EXPECT_TRUE(controller.configured());
    EXPECT_EQ(notices.last(),
              "ok: Default ImageKit keys restored. Try uploading a Zomato screenshot again.");
}

} // namespace
} // namespace velmora
