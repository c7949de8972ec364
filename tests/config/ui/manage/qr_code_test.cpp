// The QR code of a channel link decodes back to the same link: the picture the share page draws
// is read by zbarimg (zbar-tools).
#include "config/ui/qr_code.h"
#include "config/channel_link.h"
#include "core/proto/message_builders.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The text zbarimg reads from a picture; empty when it reads none.
QString decoded(const QImage& picture) {
    QTemporaryDir dir;
    const QString path = dir.filePath("code.png");
    if (!picture.save(path)) return {};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(60000)) return {};
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(QrCodeTest, TheDrawnCodeReadsBackAsTheLink) {
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg is missing: scripts/setup installs zbar-tools";
    std::vector<durazodaze::ChannelSettings> settings;
    settings.push_back(makeChannelSettings(QStringLiteral("Север"), QByteArray(32, '\x5a')));
    settings.push_back(makeChannelSettings(QString(), QByteArray(1, '\x01')));
    durazodaze::Config_LoRaConfig lora;
    lora.set_use_preset(true);
    lora.set_region(durazodaze::Config_LoRaConfig_RegionCode_RU);
    lora.set_hop_limit(3);
    const QString link = ChannelLink::encode(makeChannelSet(settings, lora));

    // Level L: the smallest version that holds the link.
    const QrCode code = QrCode::encode(link);
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ((code.size - 17) % 4, 0);
    EXPECT_LE(code.size, 17 + 4 * 10);

    // As the share page draws it: 260 pixels for the modules on white with a 16-pixel margin.
    const QImage picture = QrCode::image(link, 260, 16);
    EXPECT_EQ(picture.size(), QSize(292, 292));
    EXPECT_EQ(decoded(picture), link);

    // An add link too.
    const QString adding = ChannelLink::encode(makeChannelSet(settings), true);
    EXPECT_EQ(decoded(QrCode::image(adding, 260, 16)), adding);
}

TEST(QrCodeTest, ATextTooLongForAnyVersionGivesNoCode) {
    EXPECT_TRUE(QrCode::encode(QString(8000, 'a')).isEmpty());
    const QImage blank = QrCode::image(QString(8000, 'a'), 100, 16);
    EXPECT_EQ(blank.pixelColor(60, 60), QColor(Qt::white));
}
