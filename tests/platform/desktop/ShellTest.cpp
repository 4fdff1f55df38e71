/*
 * Tests shellUrl: strings carrying a scheme, such as https or mailto, stay URLs, while any other
 * string, absolute or relative, with slashes or backslashes, becomes a local file URL, and a
 * relative one is resolved against the current directory.
 */
#include "platform/desktop/Shell.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(Shell, AddressesStayAddressesAndEverythingElseIsAFile) {
    using platform::desktop::shellUrl;
    EXPECT_EQ(shellUrl(QStringLiteral("https://example.org/en/faq")),
              QUrl(QStringLiteral("https://example.org/en/faq")));
    EXPECT_EQ(shellUrl(QStringLiteral("mailto:someone@example.org")).scheme(),
              QStringLiteral("mailto"));
    EXPECT_EQ(shellUrl(QStringLiteral("/home/me/Readme.txt")),
              QUrl::fromLocalFile(QStringLiteral("/home/me/Readme.txt")));
    EXPECT_EQ(shellUrl(QStringLiteral("Profiles\\Racing.cfg")),
              QUrl::fromLocalFile(
                  QDir::current().absoluteFilePath(QStringLiteral("Profiles/Racing.cfg"))));
    // A file whose name has a colon is still a file.
    EXPECT_TRUE(shellUrl(QStringLiteral("/tmp/a:b")).isLocalFile());
    // A drive-letter prefix such as C: is not taken for a scheme either.
    EXPECT_TRUE(shellUrl(QStringLiteral("C:\\Games")).isLocalFile());
}

}  // namespace
