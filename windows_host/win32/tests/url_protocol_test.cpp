/*
 * Checks the registration of the link scheme and the search for the PDF that a reveal-pdf link
 * names. The registration tests write to the current user's registry and read the raw values back;
 * that key is shared by the whole account, so they clear it before and after. The lookup tests
 * hand complete link arguments to HandleRevealPdfLink, with folders in a temporary directory and a
 * callback that records the path. One last test uses the user's real Documents folder.
 */
#include "windows_host/win32/src/url_protocol.h"

#include "windows_host/win32/src/command_line.h"
#include "windows_host/win32/tests/win32_test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

using testing::TempDir;
using testing::writeFile;

// present tells a missing value from a stored empty string, which data alone cannot. size is in
// bytes and includes the terminator.
struct StoredValue {
    bool present = false;
    DWORD type = 0;
    DWORD size = 0;
    std::wstring data;
};

StoredValue readValue(const wchar_t* keyPath, const wchar_t* name) {
    StoredValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return value;
    }
    wchar_t buffer[1024] = {};
    DWORD size = sizeof(buffer);
    // size goes in as the buffer's capacity and comes back as the bytes stored. A value too long
    // for the buffer makes the call fail and is reported as not present.
    if (RegQueryValueExW(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(buffer), &size) ==
        ERROR_SUCCESS) {
        value.present = true;
        value.size = size;
        value.data = buffer;
    }
    RegCloseKey(key);
    return value;
}

class UrlProtocolTest : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kUrlSchemeKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kUrlSchemeKey); }
};

TEST_F(UrlProtocolTest, WritesTheThreeValuesWhenTheKeyIsMissing) {
    RegisterUrlProtocol();

    const StoredValue name = readValue(kUrlSchemeKey, nullptr);
    ASSERT_TRUE(name.present);
    EXPECT_EQ(name.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(name.data, L"URL:Velmora Protocol");
    // 20 characters and the terminator at 2 bytes each: 42 bytes.
    EXPECT_EQ(name.size, (20u + 1) * 2);

    const StoredValue protocol = readValue(kUrlSchemeKey, L"URL Protocol");
    ASSERT_TRUE(protocol.present);
    EXPECT_EQ(protocol.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(protocol.data, L"");
    // An empty string still stores its terminator. Windows goes by the presence of this value, not
    // its content, to treat the key as a link scheme.
    EXPECT_EQ(protocol.size, 2u);

    const StoredValue command = readValue(kUrlSchemeCommandKey, nullptr);
    ASSERT_TRUE(command.present);
    EXPECT_EQ(command.type, static_cast<DWORD>(REG_SZ));
    const std::wstring expected = L"\"" + ExecutablePath() + L"\" \"%1\"";
    EXPECT_EQ(command.data, expected);
    EXPECT_EQ(command.size, (expected.size() + 1) * 2);
}

TEST_F(UrlProtocolTest, AnExistingKeyIsNeverChanged) {
    // Creating the command key creates the keys above it as well, so the scheme key exists here
    // without any values of its own.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUrlSchemeCommandKey, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring old = L"\"C:\\old\\velmora.exe\" \"%1\"";
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(old.c_str()),
                   static_cast<DWORD>((old.size() + 1) * 2));
    RegCloseKey(key);

    RegisterUrlProtocol();

    // The old command survives although it names another executable, and the absent values are not
    // filled in: the existence of the key alone decides.
    EXPECT_EQ(readValue(kUrlSchemeCommandKey, nullptr).data, old);
    EXPECT_FALSE(readValue(kUrlSchemeKey, nullptr).present);
    EXPECT_FALSE(readValue(kUrlSchemeKey, L"URL Protocol").present);
}

TEST(UrlProtocolCommandTest, PathIsQuoted) {
    EXPECT_EQ(UrlProtocolCommand(L"C:\\Program Files\\Velmora\\velmora.exe"),
              L"\"C:\\Program Files\\Velmora\\velmora.exe\" \"%1\"");
    // A quote inside the path would end the quoted part early, so such a path gives no command at
    // all, and neither does an empty one.
    EXPECT_EQ(UrlProtocolCommand(L"C:\\a\"b.exe"), L"");
    EXPECT_EQ(UrlProtocolCommand(L""), L"");
}

// A backslash is added only when the folder ends in neither kind of slash. An empty folder gives
// the bare name, since "\a.pdf" would mean the root of the current drive.
TEST(JoinPathTest, Cases) {
    EXPECT_EQ(JoinPath(L"", L"a.pdf"), L"a.pdf");
    EXPECT_EQ(JoinPath(L"C:\\d\\", L"a.pdf"), L"C:\\d\\a.pdf");
    EXPECT_EQ(JoinPath(L"C:/d/", L"a.pdf"), L"C:/d/a.pdf");
    EXPECT_EQ(JoinPath(L"C:\\d", L"a.pdf"), L"C:\\d\\a.pdf");
}

class ReceiptLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folders.downloads = m_dir.file(L"Downloads");
        m_folders.documents = m_dir.file(L"Documents");
        testing::makeFolders(m_folders.downloads);
        testing::makeFolders(m_receipts);
    }

    // Returns the paths passed to the reveal callback, in order. An empty result means that it was
    // never called.
    std::vector<std::wstring> handle(const std::vector<std::string>& arguments) {
        std::vector<std::wstring> revealed;
        HandleRevealPdfLink(arguments, m_folders, [&](const std::wstring& path) {
            revealed.push_back(path);
            return true;
        });
        return revealed;
    }

    TempDir m_dir;
    ReceiptLookupFolders m_folders;
    // Its initialiser uses m_dir, so it has to stay declared after it.
    std::wstring m_receipts = m_dir.file(L"Documents\\Velmora Receipts");
};

TEST_F(ReceiptLookupTest, DownloadsFirstThenTheReceiptsFolder) {
    // The file exists only in the receipts folder at first; once Downloads has one of the same
    // name, that one wins. %20 and + both decode to a space.
    writeFile(m_receipts + L"\\Table 1.pdf");
    EXPECT_EQ(handle({"velmora://reveal-pdf?name=Table%201.pdf"}),
              std::vector<std::wstring>{m_receipts + L"\\Table 1.pdf"});
    writeFile(m_folders.downloads + L"\\Table 1.pdf");
    EXPECT_EQ(handle({"VELMORA://REVEAL-PDF?name=Table+1.pdf"}),
              std::vector<std::wstring>{m_folders.downloads + L"\\Table 1.pdf"});

    // A folder with the file's name in Downloads is passed over.
    testing::makeFolders(m_folders.downloads + L"\\b.pdf");
    writeFile(m_receipts + L"\\b.pdf");
    EXPECT_EQ(handle({"velmora://reveal-pdf?name=b.pdf"}),
              std::vector<std::wstring>{m_receipts + L"\\b.pdf"});

    // Non-ASCII names arrive as UTF-8 and are looked up as UTF-16.
    writeFile(m_receipts + L"\\Caf\u00e9 - BILL-1.pdf");
    EXPECT_EQ(handle({"velmora://reveal-pdf?name=Caf%C3%A9%20-%20BILL-1.pdf"}),
              std::vector<std::wstring>{m_receipts + L"\\Caf\u00e9 - BILL-1.pdf"});
}

TEST_F(ReceiptLookupTest, OnlyFilesDirectlyInsideTheFolders) {
    // Real files just outside the searched folders. From Downloads, ..\x.pdf would reach the
    // first; from the receipts folder, ..\x.pdf would reach the second and ..\..\x.pdf the first.
    // A name used without sanitising would therefore be found and fail the loop.
    writeFile(m_dir.file(L"x.pdf"));
    writeFile(m_dir.file(L"Documents\\x.pdf"));
    const std::vector<std::string> cases[] = {
        {"velmora://reveal-pdf?name=..%5Cx.pdf"},  {"velmora://reveal-pdf?name=..%5C..%5Cx.pdf"},
        {"velmora://reveal-pdf?name=../x.pdf"},    {"velmora://reveal-pdf?name=.."},
        {"velmora://reveal-pdf?name=missing.pdf"}, {"velmora://reveal-pdf?name="},
        {"velmora://reveal-pdf?name=C:%5Cx.pdf"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        EXPECT_TRUE(handle(arguments).empty()) << arguments.front();
    }
    // The sanitised name itself is looked up.
    writeFile(m_folders.downloads + L"\\.._x.pdf");
    // ..%5Cx.pdf decodes to ..\x.pdf and becomes .._x.pdf. The file is written only after the
    // loop, whose first case is this same link and must find nothing.
    EXPECT_EQ(handle({"velmora://reveal-pdf?name=..%5Cx.pdf"}),
              std::vector<std::wstring>{m_folders.downloads + L"\\.._x.pdf"});
}

TEST_F(ReceiptLookupTest, UnknownFoldersAreSkipped) {
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    writeFile(m_dir.file(L"a.pdf"));
    // Joining an empty folder with a.pdf gives a relative path, which would be found in this
    // current directory if the empty folders were not skipped.
    SetCurrentDirectoryW(m_dir.path().c_str());
    EXPECT_EQ(ResolveReceiptPath(L"a.pdf", ReceiptLookupFolders{}), L"");
    // Windows cannot remove a process's current directory, so this must happen before m_dir is
    // destroyed.
    SetCurrentDirectoryW(previous);
}

TEST(KnownFoldersTest, UsersDownloadsAndDocuments) {
    const ReceiptLookupFolders folders = UserReceiptLookupFolders();
    ASSERT_FALSE(folders.downloads.empty());
    ASSERT_FALSE(folders.documents.empty());
    // The process id keeps the name apart from the user's own files and from other test runs, as
    // this test works in the real folder.
    const std::wstring name =
        L"velmora-known-folder-" + std::to_wstring(GetCurrentProcessId()) + L".pdf";
    const std::wstring receipts = folders.documents + L"\\Velmora Receipts";
    writeFile(receipts + L"\\" + name);
    EXPECT_EQ(ResolveReceiptPath(name), receipts + L"\\" + name);
    DeleteFileW((receipts + L"\\" + name).c_str());
}

} // namespace
} // namespace velmora::host
