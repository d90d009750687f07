#include "platform/common/private_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PrivateFileTest, CreatesOwnerOnlyFileAndLeavesExistingOnesAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nested/velmora.db"));
    ASSERT_TRUE(ensurePrivateFile(path));
    const auto permissions = QFile::permissions(path);
    EXPECT_TRUE(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    for (const auto others : {QFileDevice::ReadGroup, QFileDevice::WriteGroup,
                              QFileDevice::ReadOther, QFileDevice::WriteOther}) {
        EXPECT_FALSE(permissions.testFlag(others));
    }
    EXPECT_EQ(QFileInfo(path).size(), 0);

    QFile existing(dir.filePath(QStringLiteral("shared.db")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("x");
    existing.close();
    const auto before = existing.permissions();
    ASSERT_TRUE(ensurePrivateFile(existing.fileName()));
    EXPECT_EQ(existing.permissions(), before);
    EXPECT_EQ(QFileInfo(existing.fileName()).size(), 1);
}

} // namespace
} // namespace velmora
