#include "platform/media/imagekit_client.h"

#include "platform/common/app_error.h"
#include "platform/media/imagekit_config.h"
#include "platform/media/testing/imagekit_stand_in.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora::media {
namespace {

using velmora::testing::runTask;

const QString kPrivateKey = QStringLiteral("private_") + QString(30, QLatin1Char('k'));

// The samples sit on the length limits: 7 + 22 = 29 and 8 + 26 = 34 characters are one too short,
// and one more letter each, 30 and 35, makes the configuration valid.
TEST(ImageKitConfig, ValidityNormalisingAndMissingFields) {
    const QString endpoint = ImageKitConfig::urlEndpointBase() + QStringLiteral("acct");
    const QString pub29 = QStringLiteral("public_") + QString(22, QLatin1Char('p'));
    const QString priv34 = QStringLiteral("private_") + QString(26, QLatin1Char('q'));
    EXPECT_FALSE((ImageKitConfig{pub29, priv34 + "q", endpoint}.isValid()));
    EXPECT_TRUE((ImageKitConfig{pub29 + "p", priv34 + "q", endpoint}.isValid()));
    EXPECT_EQ((ImageKitConfig{pub29, priv34, endpoint}.missingFields()),
              (QStringList{"Public key (copy full key from ImageKit)",
                           "Private key (click eye icon in ImageKit, then copy)"}));
    // This private key has 42 characters, so its length is not what fails; it is the upper-case
    // prefix. The endpoint fails for not starting with the expected base.
    EXPECT_EQ((ImageKitConfig{pub29 + "p", "PRIVATE_" + priv34, "http://x"}.missingFields()),
              (QStringList{"Private key (click eye icon in ImageKit, then copy)", "URL endpoint"}));

    // Imitates keys copied with line breaks and blanks, which have to vanish inside the text as
    // well as at its ends. The two slashes show that normalising removes one and not the whole
    // run.
    const ImageKitConfig pasted{" public_ab\ncd \r", "private_x\r\ny", endpoint + "//"};
    const ImageKitConfig clean = pasted.normalized();
    EXPECT_EQ(clean.publicKey, "public_abcd");
    EXPECT_EQ(clean.privateKey, "private_xy");
    EXPECT_EQ(clean.urlEndpoint, endpoint + "/"); // one slash only
    EXPECT_EQ((ImageKitConfig{{}, {}, endpoint + "/"}.normalized().urlEndpoint), endpoint);
}

TEST(ImageKitClient, NamesFoldersTypesAndAddresses) {
    EXPECT_EQ(ImageKitClient::safeFileName(" receipt ", 5), "receipt.jpg");
    // The name keeps its capitals because it already has a dot, while the type check below still
    // recognises ".PDF".
    EXPECT_EQ(ImageKitClient::safeFileName("Bill.PDF", 5), "Bill.PDF");
    EXPECT_EQ(ImageKitClient::safeFileName("  ", 5), "upload_5.jpg");
    EXPECT_EQ(ImageKitClient::mediaTypeForFileName("Bill.PDF"), "application/pdf");
    EXPECT_EQ(ImageKitClient::mediaTypeForFileName("order.png"), "image/png");
    EXPECT_EQ(ImageKitClient::mediaTypeForFileName("a.webp"), "image/webp");
    EXPECT_EQ(ImageKitClient::mediaTypeForFileName("receipt.jpg"), "image/jpeg");
    EXPECT_EQ(ImageKitClient::normalizeFolder("zomato-orders//2024/"), "/zomato-orders/2024/");
    EXPECT_EQ(ImageKitClient::normalizeFolder(" "), "/zomato-orders");
    EXPECT_EQ(restaurantMediaFolder("/zomato-orders", "r1"), "/zomato-orders/r1");

    const QString endpoint = QStringLiteral("https://media.example/acct");
    struct Case {
        QString url;
        std::optional<QString> path;
    };
    // Each refused address breaks one condition of filePathInFolder(). The second accepted one
    // shows both clean-up steps, the cut query and the decoded blank.
    const QList<Case> cases = {
        {endpoint + "/zomato-orders/r1/a_1.png", QStringLiteral("/zomato-orders/r1/a_1.png")},
        {endpoint + "/zomato-orders/r1/a%201.png?tr=w-200",
         QStringLiteral("/zomato-orders/r1/a 1.png")},
        {endpoint + "/zomato-orders/r2/a.png", std::nullopt},   // another restaurant
        {endpoint + "/zomato-orders/r1/x/a.png", std::nullopt}, // below the folder
        {endpoint + "/zomato-orders/r1/", std::nullopt},        // no file
        {"https://other.example/acct/zomato-orders/r1/a.png", std::nullopt},
        {endpoint + "x/zomato-orders/r1/a.png", std::nullopt}, // not under the endpoint
        {"  ", std::nullopt},
    };
    for (const Case& c : cases) {
        // The endpoint is passed with a trailing slash that the addresses do not double, so every
        // case also covers its removal.
        EXPECT_EQ(ImageKitClient::filePathInFolder(endpoint + "/", c.url, "/zomato-orders/r1"),
                  c.path)
            << c.url.toStdString();
    }
}

TEST(ImageKitClient, UploadErrorTexts) {
    struct Case {
        int status;
        QByteArray body;
        QString text;
    };
    const QString auth = QStringLiteral(
        "ImageKit authentication failed. Open Settings \u2192 Zomato / ImageKit and tap \"Use "
        "default keys\", or copy the full private key (eye icon in ImageKit dashboard).");
    // 403 appears twice because the text depends on the body: with a JSON message it gives the
    // long advice, without one the short hint. The 401 case is recognised by its phrase alone, in
    // different letter case.
    const QList<Case> cases = {
        {403, R"({"message":"Forbidden"})", auth},
        {401, R"({"message":"Your request CANNOT BE AUTHENTICATED"})", auth},
        {400, R"({"message":"Bad file","help":"See docs"})",
         "ImageKit upload failed (400): Bad file See docs"},
        {500, R"({"message":"Oops"})", "ImageKit upload failed (500): Oops"},
        {403, "<html>", "ImageKit authentication failed. Check your private key in Settings."},
        {502, "gateway", "ImageKit upload failed (502): gateway"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageKitClient::parseUploadError(c.status, c.body), c.text) << c.status;
    }
}

class ImageKitClientTest : public ::testing::Test {
protected:
    // Has to happen before a test creates its client, since the client's default endpoints are
    // read from the environment at construction.
    ImageKitClientTest() { m_standIn.installEnvironment(); }

    media::testing::ImageKitStandIn m_standIn{kPrivateKey};
};

TEST_F(ImageKitClientTest, UploadsLooksUpAndDeletesAgainstTheService) {
    const ImageKitClient client(kPrivateKey);
    // The folder lacks its leading slash and has a double one, so the expected "/zomato-orders/r1"
    // proves that upload() normalises it before sending.
    const ImageKitUploadResult stored =
        runTask(client.upload("png-bytes", "order.png", "zomato-orders//r1"));
    // ASSERT rather than EXPECT, because first() on an empty list would be undefined.
    ASSERT_EQ(m_standIn.files().size(), 1);
    const auto file = m_standIn.files().first();
    EXPECT_EQ(file.folder, "/zomato-orders/r1");
    EXPECT_EQ(file.contentType, "image/png");
    EXPECT_EQ(file.bytes, "png-bytes");
    EXPECT_EQ(stored.fileId, file.fileId);
    // The address is the endpoint followed by the file path, the form that filePathInFolder()
    // takes apart when a file is deleted by address.
    EXPECT_EQ(stored.url, m_standIn.urlEndpoint() + file.filePath());
    // The list is ordered, so this fixes the sequence of the parts too, with the file last.
    EXPECT_EQ(m_standIn.lastUploadFields(),
              (QList<QPair<QString, QString>>{{"fileName", "order.png"},
                                              {"folder", "/zomato-orders/r1"},
                                              {"useUniqueFileName", "true"},
                                              {"file", "order.png"}}));
    EXPECT_EQ(m_standIn.authorizations().first(),
              "Basic " + (kPrivateKey + ":").toUtf8().toBase64());

    EXPECT_EQ(runTask(client.lookUpFileId(file.folder, file.name)), file.fileId);
    EXPECT_EQ(runTask(client.lookUpFileId(file.folder, "other.png")), std::nullopt);
    const ImageKitClient::FileDetails details = runTask(client.detailsOf(file.fileId));
    EXPECT_EQ(details.status, 200);
    EXPECT_EQ(details.filePath, file.filePath());
    EXPECT_TRUE(runTask(client.deleteFile(file.fileId)));
    EXPECT_TRUE(m_standIn.files().isEmpty());
    EXPECT_TRUE(runTask(client.deleteFile(file.fileId))); // 404: gone already
    EXPECT_EQ(runTask(client.detailsOf(file.fileId)).status, 404);
    // The id has to be well-formed: deleteFile() returns true for a malformed one without sending
    // anything, and the prepared 500 would never be used.
    m_standIn.answerNext(500, "{}");
    EXPECT_FALSE(runTask(client.deleteFile("file9")));
}

TEST_F(ImageKitClientTest, DeletesOnlyInsideTheRestaurantsFolder) {
    const ImageKitClient client(kPrivateKey);
    const QString folder = QStringLiteral("/zomato-orders/r1");
    // Two files in the folder, one to delete by id and one by address, and a third in another
    // restaurant's folder that has to survive.
    const ImageKitUploadResult own = runTask(client.upload("a", "a.png", folder));
    const ImageKitUploadResult byUrl = runTask(client.upload("b", "b.png", folder));
    const ImageKitUploadResult foreign = runTask(client.upload("c", "c.png", "/zomato-orders/r2"));
    const QString endpoint = m_standIn.urlEndpoint();

    // By id: no look-up. By address: looked up in the folder first.
    EXPECT_TRUE(runTask(client.deleteInFolder(own.fileId, {}, endpoint, folder)));
    // The "?" tells a look-up from a details request, whose path goes on with "/<id>/details". The
    // log keeps growing, so this check must come before the deletion by address.
    EXPECT_FALSE(m_standIn.requests().join('\n').contains("GET /v1/files?"));
    EXPECT_TRUE(runTask(client.deleteInFolder({}, byUrl.url, endpoint, folder)));
    EXPECT_TRUE(m_standIn.requests().join('\n').contains("GET /v1/files?"));
    // Another restaurant's file, by id or by address, stays.
    EXPECT_TRUE(runTask(client.deleteInFolder(foreign.fileId, {}, endpoint, folder)));
    EXPECT_TRUE(runTask(client.deleteInFolder({}, foreign.url, endpoint, folder)));
    ASSERT_EQ(m_standIn.files().size(), 1);
    EXPECT_EQ(m_standIn.files().first().fileId, foreign.fileId);
    // A failing service is tried again later.
    m_standIn.answerNext(500, "{}");
    // The prepared 500 answers the details request, the first one sent for an id, so the call
    // gives up before any deletion.
    EXPECT_FALSE(runTask(client.deleteInFolder("file7", {}, endpoint, folder)));
}

TEST_F(ImageKitClientTest, FailuresCarryTheirMessages) {
    const ImageKitClient wrongKey(QStringLiteral("private_wrong"));
    try {
        runTask(wrongKey.upload("x", "a.jpg", "/zomato-orders/r1"));
        FAIL() << "an unauthenticated upload succeeded";
    } catch (const AppError& error) {
        // Compares only the opening words, which both authentication texts of parseUploadError()
        // share.
        EXPECT_TRUE(error.message().startsWith("ImageKit authentication failed.")) << error.what();
    }
    const ImageKitClient client(kPrivateKey);
    m_standIn.answerNext(200, R"({"fileId":"f1"})");
    // The inner handler checks the text, which EXPECT_THROW cannot see, and rethrows so that
    // EXPECT_THROW still meets the exception. Without the rethrow the expectation would fail.
    EXPECT_THROW(
        {
            try {
                runTask(client.upload("x", "a.jpg", "/zomato-orders/r1"));
            } catch (const AppError& error) {
                EXPECT_EQ(error.message(), "ImageKit upload did not return a URL.");
                throw;
            }
        },
        AppError);
    // The reverse of the case above: an address without an id is a complete result, with fileId
    // left empty.
    m_standIn.answerNext(200, R"({"url":"https://media/x.jpg"})");
    EXPECT_EQ(runTask(client.upload("x", "a.jpg", "/zomato-orders/r1")),
              (ImageKitUploadResult{"https://media/x.jpg", {}}));

    const ImageKitEndpoints nowhere{QUrl("http://127.0.0.1:1/api/v1/files/upload"),
                                    QUrl("http://127.0.0.1:1/v1/files")};
    const ImageKitClient unreachable(kPrivateKey, nowhere);
    // The same network failure surfaces in three ways: upload() throws, deleteFile() asks for
    // another attempt with false, and lookUpFileId() returns no id.
    EXPECT_THROW(runTask(unreachable.upload("x", "a.jpg", "/zomato-orders/r1")), AppError);
    EXPECT_FALSE(runTask(unreachable.deleteFile("f1")));
    EXPECT_EQ(runTask(unreachable.lookUpFileId("/zomato-orders/r1", "a.jpg")), std::nullopt);
}

} // namespace
} // namespace velmora::media
