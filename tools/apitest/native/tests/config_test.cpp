// The API tester's built-in configuration: what differs from the launcher's, and the HTTP facility's grants.
#include <frame/embedded_files.hpp>
#include <array>
#include <gtest/gtest.h>
#include <larkspur/apitest/build_context.hpp>

namespace {

// Builds the context from a default-constructed file table, so these tests look only at the
// constants build_context sets.
frame::AppContext context() {
    return larkspur::apitest::build_context(frame::EmbeddedFiles());
}

// Pins the tester's identity, scheme, development address and its single window, including the
// size limits and flags it sets on top of the suite's defaults.
TEST(ApitestConfig, OneResizableMaximizableFramelessWindowOfItsOwn) {
    const auto built = context();
    EXPECT_EQ(built.identity.product_name, "LarkspurApiTest");
    EXPECT_EQ(built.identity.version, "0.1.0");
    EXPECT_EQ(built.identity.package_name, "larkspur_apitest");
    EXPECT_NE(built.identity.identifier, "com.larkspur.larkspurtool"); // its own data folder and lock
    EXPECT_EQ(built.scheme, "larkspur");
    EXPECT_EQ(built.frame_name, "larkspur");
    EXPECT_EQ(built.development_url, "http://localhost:1431");
    ASSERT_EQ(built.windows.size(), 1u);
    const auto& window = built.windows[0];
    EXPECT_EQ(window.label, "apitest");
    EXPECT_EQ(window.title, "LarkspurApiTest");
    EXPECT_EQ(window.url, "/");
    // Comparing the four sizes as arrays reports all of them in one failure message.
    EXPECT_EQ((std::array{window.width, window.height, window.min_width, window.min_height}),
              (std::array{900.0, 650.0, 800.0, 650.0}));
    EXPECT_TRUE(window.center && window.transparent && window.visible && window.resizable && window.maximizable);
    EXPECT_FALSE(window.decorations || window.shadow || window.drag_drop_enabled);
}

// Each HTTP operation must reach http and https addresses of any host, whether loopback, public or
// private, and must be refused for other schemes, including ftp, file and the app's own larkspur
// scheme.
TEST(ApitestConfig, TheSuiteGrantsAndTheFiveHttpOperationsReachEveryHttpAddressAndNothingElse) {
    const auto rules = context().access_rules;
    EXPECT_EQ(rules.granted.size(), 107u); // the launcher's 102 and these five
    for (const char* operation : {"http|fetch", "http|fetch_send", "http|fetch_read_body", "http|fetch_cancel",
                                  "http|fetch_cancel_body"}) {
        EXPECT_TRUE(rules.allows(operation)) << operation;
        for (const char* address : {"http://127.0.0.1:8080/a?b=c", "https://example.com/", "http://192.168.1.5/"})
            EXPECT_TRUE(rules.check_address(operation, address)) << operation << " " << address;
        for (const char* address : {"ftp://example.com/file", "file:///etc/passwd", "larkspur://localhost/"})
            EXPECT_FALSE(rules.check_address(operation, address)) << operation << " " << address;
    }
}

} // namespace
