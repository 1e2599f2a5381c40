#include <larkspur/downloads/download_address.hpp>

#include <gtest/gtest.h>

namespace larkspur::downloads {
namespace {

struct AddressCase {
    const char* address;
    const char* refusal; // nullptr: accepted
};

class DownloadAddressTable : public ::testing::TestWithParam<AddressCase> {};

TEST_P(DownloadAddressTable, AcceptsHttpsAndLoopbackHttpOnly) {
    const AddressCase& address_case = GetParam();
    const auto checked = check_download_address(address_case.address);
    if (address_case.refusal == nullptr) {
        EXPECT_TRUE(checked.has_value()) << address_case.address << ": " << checked.error();
    } else {
        // Asserted so that error() is read only from a refused result.
        ASSERT_FALSE(checked.has_value()) << address_case.address;
        EXPECT_EQ(checked.error(), address_case.refusal);
    }
}

// Compared verbatim with the refusal: the first text for a wrong, uppercase or misplaced scheme,
// the second for plain http to any other host.
constexpr const char* SCHEME = "下载地址必须以 http:// 或 https:// 开头";
constexpr const char* PLAIN =
    "为保证下载的程序未被篡改，http:// 下载地址只允许本机地址，请使用 https:// 下载地址";

INSTANTIATE_TEST_SUITE_P(
    Addresses, DownloadAddressTable,
    ::testing::Values(
        AddressCase{"https://download.example.com/LarkspurTool/download-tools/larkspur_editor.exe", nullptr},
        AddressCase{"https://[", nullptr}, // unreadable, but https: the attempts fail later
        AddressCase{"http://127.0.0.1:8080/a.exe", nullptr}, AddressCase{"http://127.45.3.2/a.exe", nullptr},
        AddressCase{"http://localhost/a.exe", nullptr}, AddressCase{"http://LocalHost:99/a.exe", nullptr},
        AddressCase{"http://[::1]:8080/a.exe", nullptr}, AddressCase{"http://user@127.0.0.1/a.exe", nullptr},
        AddressCase{"HTTPS://download.example.com/a.exe", SCHEME},
        AddressCase{"HTTP://127.0.0.1/a.exe", SCHEME}, AddressCase{"ftp://127.0.0.1/a.exe", SCHEME},
        AddressCase{" https://download.example.com/a.exe", SCHEME}, AddressCase{"", SCHEME},
        AddressCase{"http://download.example.com/a.exe", PLAIN}, AddressCase{"http://128.0.0.1/a.exe", PLAIN},
        AddressCase{"http://10.0.0.1/a.exe", PLAIN}, AddressCase{"http://[::2]/a.exe", PLAIN},
        AddressCase{"http://127.0.0.1@download.example.com/a.exe", PLAIN},
        AddressCase{"http://localhost.example.com/a.exe", PLAIN},
        AddressCase{"http://127.0.0.1.example.com/a.exe", PLAIN}, AddressCase{"http://[", PLAIN}));

TEST(DownloadAddress, PlainHttpWithANulByteIsRefused) {
    // The explicit length 35 keeps the NUL and the host text after it inside the view, so the host
    // is not read as 127.0.0.1.
    const auto checked = check_download_address(std::string_view("http://127.0.0.1\0.example.com/a.exe", 35));
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), PLAIN);
}

} // namespace
} // namespace larkspur::downloads
