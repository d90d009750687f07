/*
 * Drives an encrypted store through write, read and remove, and looks at its files from outside. A
 * second store shares the data file but has its own key, so the test also covers two keys meeting
 * in one file.
 */
#include "platform/secrets/secret_store.h"

#include "platform/testing/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::secrets {
namespace {

using testing::runTask;

TEST(EncryptedFileSecretStore, KeepsValuesEncryptedInOwnerOnlyFiles) {
    QTemporaryDir dir;
    EncryptedFileSecretStore store(dir.filePath("s/secrets.json"), dir.filePath("s/secret.key"));
    EXPECT_EQ(runTask(store.read("k")), std::nullopt);
    runTask(store.write("k", QStringLiteral("private_abc\u20B9")));
    runTask(store.write("other", "x"));
    EXPECT_EQ(runTask(store.read("k")),
              std::optional<QString>(QStringLiteral("private_abc\u20B9")));

    for (const QString& path : {store.dataPath(), store.keyPath()}) {
        const QFileDevice::Permissions mode = QFile::permissions(path);
        EXPECT_TRUE(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_EQ(mode & 0x0077, 0) << path.toStdString(); // nothing for group or others
    }
    QFile data(store.dataPath());
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    // Only the ASCII part is searched for, since the rupee sign's bytes would depend on the text
    // encoding.
    EXPECT_FALSE(data.readAll().contains("private_abc"));

    // Another key cannot open it: the value reads as absent.
    EncryptedFileSecretStore otherKey(store.dataPath(), dir.filePath("other.key"));
    runTask(otherKey.write("unrelated", "y"));
    EXPECT_EQ(runTask(otherKey.read("k")), std::nullopt);

    runTask(store.remove("k"));
    EXPECT_EQ(runTask(store.read("k")), std::nullopt);
    // This entry was written before the other key's write to the same file, so that write must
    // keep entries it cannot open.
    EXPECT_EQ(runTask(store.read("other")), std::optional<QString>("x"));
}

} // namespace
} // namespace velmora::secrets
