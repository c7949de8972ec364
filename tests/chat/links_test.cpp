// Web links in message texts and picture links of the two image hosts.
#include "chat/image_links.h"
#include "chat/link_split.h"

#include <gtest/gtest.h>

namespace {

// A segment without an address is plain text. Neighbouring plain pieces are expected as one
// segment, so no two of these stand side by side in the cases below.
LinkSegment plain(const QString& text) { return LinkSegment{std::nullopt, text}; }
LinkSegment link(const QString& address, const QString& text) { return LinkSegment{QUrl(address), text}; }

std::string show(const QList<LinkSegment>& segments) {
    QString out;
    for (const LinkSegment& s : segments)
        out += (s.link ? QStringLiteral("[%1 -> %2]").arg(s.text, s.link->toString())
                       : QStringLiteral("{%1}").arg(s.text));
    return out.toStdString();
}

// Trailing punctuation leaves the link but has to turn up again in the plain segment after it, so
// each case lists the text on both sides of the link as well as the address.
TEST(SplitLinks, SegmentsOfTexts) {
    struct Case {
        QString text;
        QList<LinkSegment> segments;
    } const cases[] = {
        {QString(), {}},
        {QStringLiteral("просто текст"), {plain(QStringLiteral("просто текст"))}},
        {QStringLiteral("https://example.org"),
         {link(QStringLiteral("https://example.org"), QStringLiteral("https://example.org"))}},
        // A link inside parentheses that holds a pair of its own keeps its closing parenthesis; the
        // outer one and the comma go to the text after it.
        {QStringLiteral("см. (https://en.wikipedia.org/wiki/Mesh_(network)), дальше"),
         {plain(QStringLiteral("см. (")),
          link(QStringLiteral("https://en.wikipedia.org/wiki/Mesh_(network)"),
               QStringLiteral("https://en.wikipedia.org/wiki/Mesh_(network)")),
          plain(QStringLiteral("), дальше"))}},
        // A ")" without any "(" in the link goes.
        {QStringLiteral("(http://a.ru/x)"),
         {plain(QStringLiteral("(")), link(QStringLiteral("http://a.ru/x"), QStringLiteral("http://a.ru/x")),
          plain(QStringLiteral(")"))}},
        {QStringLiteral("Смотри https://a.ru/b."),
         {plain(QStringLiteral("Смотри ")), link(QStringLiteral("https://a.ru/b"), QStringLiteral("https://a.ru/b")),
          plain(QStringLiteral("."))}},
        {QStringLiteral("ура https://a.ru!"),
         {plain(QStringLiteral("ура ")), link(QStringLiteral("https://a.ru"), QStringLiteral("https://a.ru")),
          plain(QStringLiteral("!"))}},
        {QStringLiteral("«https://a.ru/x»"),
         {plain(QStringLiteral("«")), link(QStringLiteral("https://a.ru/x"), QStringLiteral("https://a.ru/x")),
          plain(QStringLiteral("»"))}},
        // Several trailing characters, one at a time.
        {QStringLiteral("https://a.ru/x?!.\""),
         {link(QStringLiteral("https://a.ru/x"), QStringLiteral("https://a.ru/x")), plain(QStringLiteral("?!.\""))}},
        // "www." opens as https; the text stays as written.
        {QStringLiteral("на WWW.Example.com/путь сайте"),
         {plain(QStringLiteral("на ")),
          link(QStringLiteral("https://WWW.Example.com/путь"), QStringLiteral("WWW.Example.com/путь")),
          plain(QStringLiteral(" сайте"))}},
        // No host: no link.
        {QStringLiteral("https://... и всё"), {plain(QStringLiteral("https://... и всё"))}},
        {QStringLiteral("www."), {plain(QStringLiteral("www."))}},
        // Links end at white space, "<", ">" and the double quote; upper-case schemes count.
        {QStringLiteral("<HTTPS://a.ru>\"http://b.ru\"\thttp://c.ru"),
         {plain(QStringLiteral("<")), link(QStringLiteral("https://a.ru"), QStringLiteral("HTTPS://a.ru")),
          plain(QStringLiteral(">\"")), link(QStringLiteral("http://b.ru"), QStringLiteral("http://b.ru")),
          plain(QStringLiteral("\"\t")), link(QStringLiteral("http://c.ru"), QStringLiteral("http://c.ru"))}},
        // A rejected match stays inside the plain text around it.
        {QStringLiteral("x https://?? y https://a.ru"),
         {plain(QStringLiteral("x https://?? y ")),
          link(QStringLiteral("https://a.ru"), QStringLiteral("https://a.ru"))}},
    };
    for (const Case& c : cases) {
        const QList<LinkSegment> segments = splitLinks(c.text);
        EXPECT_EQ(segments, c.segments) << c.text.toStdString() << " gave " << show(segments);
        // The segment texts put together must give the message again. This catches a character
        // lost or doubled at a cut even where the expected list itself was written wrongly. For
        // the empty message there are no segments and the joined text stays empty.
        QString joined;
        for (const LinkSegment& s : segments) joined += s.text;
        EXPECT_EQ(joined, c.text);
    }
}

// Gives each test the same pair of hosts. The first serves pictures under a bare seven-character
// id, the second under a file name with a picture extension, and neither accepts the form of the
// other.
class ImageLinksTest : public ::testing::Test {
protected:
    // The first host is written in mixed case on purpose: the addresses below reach it as
    // "img.example.org", so the match must not depend on how the setting was typed.
    const ImageLinks links{QStringLiteral("Img.Example.ORG"), QStringLiteral("files.example.net")};
};

// A preview is the address itself with the scheme raised to https. The id and the file name keep
// their case, as in "a.JpG", because a path is case-sensitive and a changed letter could name
// another picture. Extensions are still recognised in either case.
TEST_F(ImageLinksTest, PreviewsOnlyPictureLinksOfTheTwoHosts) {
    struct Case {
        const char* address;
        const char* preview;  // nullptr: none
    } const cases[] = {
        {"https://img.example.org/Ab3dE7z", "https://img.example.org/Ab3dE7z"},
        {"http://img.example.org/Ab3dE7z", "https://img.example.org/Ab3dE7z"},  // made https
        {"HTTP://IMG.EXAMPLE.ORG/abcdefg", "https://img.example.org/abcdefg"},
        {"https://img.example.org/abcdef", nullptr},    // 6 characters
        {"https://img.example.org/abcdefgh", nullptr},  // 8 characters
        {"https://img.example.org/abc-efg", nullptr},
        {"https://img.example.org/abcdefg?x=1", nullptr},  // a query
        {"https://img.example.org/abcdefg?", nullptr},     // an empty query still is one
        {"https://img.example.org/abcdefg#top", nullptr},  // a fragment
        {"https://img.example.org/ab%2Fdef", nullptr},     // an escaped "/" is no letter
        {"https://img.example.org/x/abcdefg", nullptr},
        {"ftp://img.example.org/abcdefg", nullptr},
        {"https://other.org/abcdefg", nullptr},
        {"https://files.example.net/photo_1-a.PNG", "https://files.example.net/photo_1-a.PNG"},
        {"http://files.example.net/a.jpeg", "https://files.example.net/a.jpeg"},
        {"https://files.example.net/a.JpG", "https://files.example.net/a.JpG"},
        {"https://files.example.net/a.webp", "https://files.example.net/a.webp"},
        {"https://files.example.net/a.gif", "https://files.example.net/a.gif"},
        {"https://files.example.net/a.bmp", nullptr},
        {"https://files.example.net/dir/a.png", nullptr},
        {"https://files.example.net/a b.png", nullptr},
        {"https://img.example.org/a.png", nullptr},  // each host its own form
        {"https://files.example.net/abcdefg", nullptr},
    };
    for (const Case& c : cases) {
        // The addresses go through QUrl first, as links from a message do, so the checks see a
        // parsed host, path, query and fragment rather than raw text.
        const std::optional<QUrl> preview = links.preview(QUrl(QString::fromUtf8(c.address)));
        if (c.preview)
            EXPECT_EQ(preview, QUrl(QString::fromUtf8(c.preview))) << c.address;
        else
            EXPECT_EQ(preview, std::nullopt) << c.address;
    }
}

// The first two links become the same address once http is raised to https, so they count as one.
// The example.org link is no picture and takes no place. With b.png and CCCCCCC the limit of three
// is reached, and DDDDDDD is left out.
TEST_F(ImageLinksTest, AtMostThreeDistinctPreviewsPerMessage) {
    const QString text = QStringLiteral(
        "http://img.example.org/AAAAAAA и https://img.example.org/AAAAAAA, https://example.org, "
        "https://files.example.net/b.png https://img.example.org/CCCCCCC https://img.example.org/DDDDDDD");
    // The order is that of first appearance in the text. Duplicates have to be dropped before the
    // limit is applied, or the repeated AAAAAAA would push CCCCCCC out.
    EXPECT_EQ(links.previews(text), (QList<QUrl>{QUrl(QStringLiteral("https://img.example.org/AAAAAAA")),
                                                 QUrl(QStringLiteral("https://files.example.net/b.png")),
                                                 QUrl(QStringLiteral("https://img.example.org/CCCCCCC"))}));
    EXPECT_TRUE(links.previews(QStringLiteral("без картинок https://example.org")).isEmpty());
}

// The id follows the same rules as a preview on the first host: http is accepted, the case of the
// id is kept, and a query rules the link out. A file on the second host has a preview but no id.
TEST_F(ImageLinksTest, ImageIdOnlyOnTheImageService) {
    EXPECT_EQ(links.imageId(QUrl(QStringLiteral("http://IMG.example.org/aB3dE7z"))), QStringLiteral("aB3dE7z"));
    EXPECT_EQ(links.imageId(QUrl(QStringLiteral("https://img.example.org/aB3dE7z?x"))), std::nullopt);
    EXPECT_EQ(links.imageId(QUrl(QStringLiteral("https://files.example.net/a.png"))), std::nullopt);
    const ImageLinks none{QString(), QString()};
    EXPECT_EQ(none.preview(QUrl(QStringLiteral("https://img.example.org/aB3dE7z"))), std::nullopt);
    // This address has no host, so it would equal the unset host if the two were simply compared.
    // An unset host must match nothing.
    EXPECT_EQ(none.imageId(QUrl(QStringLiteral("https:///aB3dE7z"))), std::nullopt);
}

}  // namespace
