/*
 * Exercises the file-backed registry store through its calls: keys are created, given a default
 * value, looked up and deleted, and the returned codes are compared. The fixture names a store
 * file in a fresh temporary folder for each test but does not create it. Opening a second
 * RegistryStore on the same path is how the tests tell what reached the file from what is merely
 * held in memory. The last test stands apart and checks where the store file is placed.
 */
#include "platform/registry_empty_key.h"
#include "platform/registry_store.h"
#include "stored/state_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using platform::RegistryStore;
using platform::WinError;

namespace {

class RegistryStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable string, and
        // tmpl holds the real folder afterwards.
        std::string tmpl = (fs::temp_directory_path() / "vekreg-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        base = tmpl;
        // The folders below base are not made here, so the first key that is created also shows
        // that the store makes them.
        file = base + "/config/vekador/registry.txt";
    }
    void TearDown() override { fs::remove_all(base); }

    // Reads in binary so that the \r\n line ends stay visible. A file that cannot be opened gives
    // an empty string.
    std::string contents() const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string base;
    std::string file;
};

TEST_F(RegistryStoreTest, CreatesKeysWithTheirParentsAndFindsThemInAnyCase) {
    RegistryStore store(file);
    EXPECT_FALSE(store.keyExists("folder\\shell\\Vekador\\command"));
    platform::OpenedKey opened;
    ASSERT_EQ(store.openOrCreateKey("folder\\shell\\Vekador\\command", opened), WinError::Success);
    EXPECT_EQ(opened.path, "folder\\shell\\Vekador\\command");
    // Only the deepest key was asked for, so its parents must have come into being with it, and
    // lookups must ignore letter case at every level.
    for (const char* key :
         {"folder", "folder\\shell", "Folder\\Shell\\VEKADOR", "folder\\shell\\vekador\\COMMAND"}) {
        EXPECT_TRUE(store.keyExists(key)) << key;
    }
    EXPECT_FALSE(store.keyExists("folder\\shell\\VekadorPaste"));
    // A second store on the same file sees the same keys: they live in the file.
    EXPECT_TRUE(RegistryStore(file).keyExists("folder\\shell\\Vekador\\command"));
    // The file keeps the key in the spelling it was created with, on a line of its own that ends
    // in \r\n.
    EXPECT_NE(contents().find("[folder\\shell\\Vekador\\command]\r\n"), std::string::npos);
}

TEST_F(RegistryStoreTest, DefaultValueRoundTripsExactly) {
    RegistryStore store(file);
    platform::OpenedKey opened;
    ASSERT_EQ(store.openOrCreateKey(platform::regkeys::CopyCommand, opened), WinError::Success);
    // Quotes, backslashes, spaces and a percent sign are characters a text format could mangle,
    // and this command line has them all.
    const std::string line =
        std::string("\"C:\\Program Files\\Vekador") + platform::regkeys::CopyTail;
    ASSERT_EQ(store.setDefaultValue(platform::regkeys::CopyCommand, line), WinError::Success);
    EXPECT_EQ(RegistryStore(file).defaultValue("FOLDER\\shell\\vekador\\command"), line);
    // CopyTail comes from a header, so the full text is spelled out here to pin it.
    EXPECT_EQ(line, "\"C:\\Program Files\\Vekador\\Vekador.exe\" \"%1\" \"copy\"");
}

// One deletion with its preparation: createFirst makes the key itself, createChild a subkey named
// command below it, and deleteAnswer is the code that deleteKey must return.
struct FailureCase {
    const char* name;
    const char* key;
    bool createFirst;
    bool createChild;
    WinError deleteAnswer;
};

class RegistryDeleteTest : public RegistryStoreTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RegistryDeleteTest, DeletesOnlyKeysWithoutSubkeys) {
    const auto& c = GetParam();
    RegistryStore store(file);
    platform::OpenedKey opened;
    if (c.createFirst) {
        ASSERT_EQ(store.openOrCreateKey(c.key, opened), WinError::Success);
    }
    if (c.createChild) {
        ASSERT_EQ(store.openOrCreateKey(std::string(c.key) + "\\command", opened),
                  WinError::Success);
    }
    EXPECT_EQ(store.deleteKey(c.key), c.deleteAnswer);
    // The key remains only if it was made and the deletion failed. In withSubkey it was made and
    // AccessDenied came back, so it must still exist; the other three rows must end without it.
    EXPECT_EQ(store.keyExists(c.key), c.createFirst && c.deleteAnswer != WinError::Success);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryDeleteTest,
    ::testing::Values(
        FailureCase{"leaf", "folder\\shell\\Vekador", true, false, WinError::Success},
        FailureCase{"withSubkey", "folder\\shell\\Vekador", true, true, WinError::AccessDenied},
        FailureCase{"missing", "folder\\shell\\Vekador", false, false, WinError::FileNotFound},
        FailureCase{"malformed", "folder\\\\shell", false, false, WinError::InvalidParameter}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Vekador is the beginning of VekadorPaste as text but not its parent. A subkey test that compared
// prefixes without the following backslash would refuse this deletion.
TEST_F(RegistryStoreTest, SharedPrefixNamesAreNotSubkeys) {
    RegistryStore store(file);
    platform::OpenedKey opened;
    ASSERT_EQ(store.openOrCreateKey("folder\\shell\\Vekador", opened), WinError::Success);
    ASSERT_EQ(store.openOrCreateKey("folder\\shell\\VekadorPaste\\command", opened),
              WinError::Success);
    EXPECT_EQ(store.deleteKey("folder\\shell\\Vekador"), WinError::Success);
    EXPECT_TRUE(store.keyExists("folder\\shell\\VekadorPaste\\command"));
}

TEST_F(RegistryStoreTest, AStoreThatCannotBeWrittenFailsAndKeepsNothing) {
    // /dev/null is a device and not a folder, so nothing can be created below it, whatever rights
    // the test runs with.
    RegistryStore store("/dev/null/vekador/registry.txt");
    platform::OpenedKey opened;
    EXPECT_NE(store.openOrCreateKey("folder\\shell\\Vekador", opened), WinError::Success);
    EXPECT_TRUE(opened.path.empty());
    // The key that could not be written must not linger in memory either.
    EXPECT_FALSE(store.keyExists("folder\\shell\\Vekador"));
}

TEST_F(RegistryStoreTest, AFileItDoesNotUnderstandIsNeverOverwritten) {
    fs::create_directories(fs::path(file).parent_path());
    // The unnamed stream is destroyed at the end of this statement, so the data is in the file
    // before the store opens it.
    std::ofstream(file, std::ios::binary) << "some other program's data\n";
    RegistryStore store(file);
    platform::OpenedKey opened;
    EXPECT_NE(store.openOrCreateKey("folder\\shell\\Vekador", opened), WinError::Success);
    EXPECT_EQ(contents(), "some other program's data\n");
}

TEST_F(RegistryStoreTest, OnlyAnEmptyKeyIsDeletedAsEmpty) {
    RegistryStore store(file);
    platform::OpenedKey opened;
    ASSERT_EQ(store.openOrCreateKey("a\\valued", opened), WinError::Success);
    ASSERT_EQ(store.setDefaultValue("a\\valued", ""), WinError::Success);
    ASSERT_EQ(store.openOrCreateKey("b\\empty", opened), WinError::Success);
    EXPECT_EQ(platform::deleteEmptyKey(store, "a\\valued"), WinError::AccessDenied)
        << "an empty value is still a value";
    // The order matters from here on: b is refused while b\empty exists, goes once that is
    // deleted, and is then reported as not found.
    EXPECT_EQ(platform::deleteEmptyKey(store, "b"), WinError::AccessDenied) << "it has a subkey";
    EXPECT_EQ(platform::deleteEmptyKey(store, "B\\EMPTY"), WinError::Success);
    EXPECT_EQ(platform::deleteEmptyKey(store, "b"), WinError::Success);
    EXPECT_EQ(platform::deleteEmptyKey(store, "b"), WinError::FileNotFound);
    EXPECT_TRUE(store.keyExists("a\\valued"));
    EXPECT_FALSE(store.keyExists("b"));
}

TEST(RegistryStorePlace, FollowsTheUsersConfigurationFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may invalidate the pointer from getenv. Further down, old is
    // only compared with null, which tells an unset variable from an empty one.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(stored::registryHostFile(), "/somewhere/config/vekador/registry.txt");
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
