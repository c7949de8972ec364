#include "mirror/mirror_config.h"

#include <gtest/gtest.h>

TEST(NormalizeMirrorUrl, KeepsSchemeHostAndPortOfHttpAddresses) {
    struct Case {
        const char* typed;
        const char* base;  // nullptr: no base address
    };
    const Case cases[] = {
        {"mirror.example.org", "https://mirror.example.org"},
        {"  mirror.example.org:8080  ", "https://mirror.example.org:8080"},
        {"http://10.1.2.3:8000/api/chat?x=1#top", "http://10.1.2.3:8000"},
        {"HTTPS://Mirror.Example.org/", "https://mirror.example.org"},
        {"https://user:secret@mirror.example.org/path", "https://mirror.example.org"},
        {"http://[::1]:9000", "http://[::1]:9000"},
        {"", nullptr},
        {"   ", nullptr},
        {"ftp://mirror.example.org", nullptr},
        {"ws://mirror.example.org", nullptr},
        {"https://", nullptr},
        {"https:///path-only", nullptr},
        {"http://bad host", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> base = normalizeMirrorUrl(QString::fromUtf8(c.typed));
        if (!c.base) {
            EXPECT_FALSE(base.has_value()) << c.typed << " gave " << base->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(base.has_value()) << c.typed;
        EXPECT_EQ(base->toString(), QString::fromUtf8(c.base)) << c.typed;
    }
}

TEST(MirrorConfig, IsActiveOnlyWhenEnabledWithAUsableAddress) {
    EXPECT_TRUE((MirrorConfig{true, QStringLiteral("mirror.example.org")}).active());
    EXPECT_FALSE((MirrorConfig{false, QStringLiteral("mirror.example.org")}).active());
    EXPECT_FALSE((MirrorConfig{true, QString()}).active());
    EXPECT_FALSE((MirrorConfig{true, QStringLiteral("ftp://mirror.example.org")}).active());
    EXPECT_FALSE(MirrorConfig().active());
}

TEST(MirrorConfig, RealtimeAddressFollowsTheScheme) {
    EXPECT_EQ((MirrorConfig{true, QStringLiteral("http://127.0.0.1:8000/x")}).webSocketUrl()->toString(),
              QStringLiteral("ws://127.0.0.1:8000/ws?history=1"));
    EXPECT_EQ((MirrorConfig{false, QStringLiteral("mirror.example.org")}).webSocketUrl()->toString(),
              QStringLiteral("wss://mirror.example.org/ws?history=1"));
    EXPECT_FALSE((MirrorConfig{true, QStringLiteral("ftp://mirror.example.org")}).webSocketUrl().has_value());
}

TEST(MirrorConfig, ComparesByValue) {
    EXPECT_EQ((MirrorConfig{true, QStringLiteral("a")}), (MirrorConfig{true, QStringLiteral("a")}));
    EXPECT_NE((MirrorConfig{true, QStringLiteral("a")}), (MirrorConfig{false, QStringLiteral("a")}));
    EXPECT_NE((MirrorConfig{true, QStringLiteral("a")}), (MirrorConfig{true, QStringLiteral("b")}));
}
