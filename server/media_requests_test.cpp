// Restaurant documents of an older version kept the media service's private key, which every
// user of the restaurant reads: at start-up the server moves it into the ImageKit settings.

#include "server/server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using docstore::Map;
using docstore::ResourcePath;
using docstore::Value;

// Checks the start-up key move through a real database file: a first server stores documents in
// the old form, and a second one on the same file must have moved the keys when start() returns.
docstore::Write setWrite(const char* path, const Map& data) {
    docstore::Write write;
    write.path = ResourcePath::parse(QString::fromLatin1(path));
    write.data = data;
    return write;
}

TEST(ServerMediaKeys, AStoredPrivateKeyLeavesTheRestaurantDocumentAtStart) {
    QTemporaryDir dir;
    ServerOptions options;
    options.databasePath = dir.filePath("server.db");
    {
        // The documents are committed after this server's start, so their keys stay in place until
        // the second start. The scope destroys the server before the file is opened again.
        Server first(options);
        first.start();
        first.host().commit(
            {setWrite("restaurants/A", {{"name", "A"}, {"imagekitPrivateKey", "private_a"}}),
             setWrite("restaurants/B", {{"name", "B"}, {"imagekitPrivateKey", "private_old"}}),
             setWrite("restaurants/B/settings/imagekit", {{"privateKey", "private_new"}}),
             setWrite("restaurants/C", {{"name", "C"}})});
        first.stop();
    }
    Server second(options);
    second.start();
    // A missing document reads as an empty map, which is what the last check expects for C.
    const auto fields = [&](const char* path) {
        const auto doc = second.host().getDocument(ResourcePath::parse(QString::fromLatin1(path)));
        return doc ? doc->fields : Map();
    };
    EXPECT_EQ(fields("restaurants/A"), (Map{{"name", "A"}}));
    // A had no settings, so its key is copied there; B already had one, so "private_old" is
    // discarded.
    EXPECT_EQ(fields("restaurants/A/settings/imagekit").value("privateKey"), Value("private_a"));
    EXPECT_EQ(fields("restaurants/B"), (Map{{"name", "B"}}));
    EXPECT_EQ(fields("restaurants/B/settings/imagekit").value("privateKey"), Value("private_new"));
    EXPECT_EQ(fields("restaurants/C"), (Map{{"name", "C"}}));
    EXPECT_TRUE(fields("restaurants/C/settings/imagekit").isEmpty());
    second.stop();
}

} // namespace
} // namespace velmora::server
