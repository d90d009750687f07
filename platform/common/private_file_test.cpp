/*
 * Runs the two creation functions on real paths under a temporary directory and checks the
 * resulting permission bits. One test covers a new file in a missing folder and an existing file,
 * the other a chain of new folders and an existing folder. Each test has its own QTemporaryDir,
 * which deletes the tree when the test ends.
 */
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
    // Read before the call, so the comparison holds whatever umask the process runs with.
    const auto before = existing.permissions();
    ASSERT_TRUE(ensurePrivateFile(existing.fileName()));
    EXPECT_EQ(existing.permissions(), before);
    EXPECT_EQ(QFileInfo(existing.fileName()).size(), 1);
}

TEST(PrivateFileTest, FoldersItCreatesAreOwnerOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a/b/velmora.db"));
    ASSERT_TRUE(ensurePrivateFile(path));
    // On Unix, Qt reports the current user's access in the User flags besides the Owner flags, so
    // an exact comparison has to list both sets.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
                           QFileDevice::ExeUser;
    for (const QString& folder :
         {dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("a/b"))}) {
        EXPECT_EQ(QFile::permissions(folder), ownerOnly) << folder.toStdString();
    }
    // An existing folder keeps its permissions.
    const auto before = QFile::permissions(dir.path());
    ASSERT_TRUE(ensurePrivateFolder(dir.path()));
    EXPECT_EQ(QFile::permissions(dir.path()), before);
}

} // namespace
} // namespace velmora
