/*
 * Pins down how a stored style name becomes a map style, how that style and the application's
 * theme pick a tile source, and what layer each source yields. The tests follow the path of the
 * value: parseMapStyle, then tileSource, then tileLayer. They call free functions on tables of
 * cases and share no state, so their order does not matter. Addresses are checked by their shape,
 * not as whole strings, because a layer may or may not carry a fallback address.
 */
#include "map/map_style.h"
#include "map/tile_source.h"

#include <gtest/gtest.h>

namespace {

TEST(MapStyle, ParseTakesExactNamesOnly) {
    struct Case {
        std::optional<QString> text;
        MapStyle style;
    };
    // Matching is exact: a capital letter, a leading space or an unknown word gives automatic, the
    // same as no text at all. The stored word for automatic is "auto", not the enumerator's name.
    const Case cases[] = {
        {std::nullopt, MapStyle::automatic},
        {QString(), MapStyle::automatic},
        {QStringLiteral("auto"), MapStyle::automatic},
        {QStringLiteral("light"), MapStyle::light},
        {QStringLiteral("dark"), MapStyle::dark},
        {QStringLiteral("topo"), MapStyle::topo},
        {QStringLiteral("Dark"), MapStyle::automatic},
        {QStringLiteral(" topo"), MapStyle::automatic},
        {QStringLiteral("satellite"), MapStyle::automatic},
        {QStringLiteral("automatic"), MapStyle::automatic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(parseMapStyle(c.text), c.style);
    }
}

TEST(MapStyle, NamesAndLabelsInMenuOrder) {
    struct Case {
        MapStyle style;
        const char* name;
        const char* label;
    };
    const Case cases[] = {
        {MapStyle::automatic, "auto", "По теме приложения"},
        {MapStyle::light, "light", "Светлая"},
        {MapStyle::dark, "dark", "Тёмная"},
        {MapStyle::topo, "topo", "Рельеф"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapStyleName(c.style), QString::fromUtf8(c.name));
        EXPECT_EQ(mapStyleLabel(c.style), QString::fromUtf8(c.label));
        // A name that is written must read back as the same style, or a saved choice would be
        // lost. For automatic this holds even with a misspelt name, since unknown text also parses
        // to automatic, so the literal comparison above is what fixes "auto".
        EXPECT_EQ(parseMapStyle(mapStyleName(c.style)), c.style);
    }
}

TEST(MapStyle, StyleAndThemeChooseTheSource) {
    struct Case {
        MapStyle style;
        bool darkTheme;
        TileSource source;
    };
    // Only automatic heeds the theme: osm when light, carto when dark. The other three styles give
    // the same source in both of their rows.
    const Case cases[] = {
        {MapStyle::automatic, false, TileSource::osm}, {MapStyle::automatic, true, TileSource::carto},
        {MapStyle::light, false, TileSource::osm},     {MapStyle::light, true, TileSource::osm},
        {MapStyle::dark, false, TileSource::carto},    {MapStyle::dark, true, TileSource::carto},
        {MapStyle::topo, false, TileSource::topo},     {MapStyle::topo, true, TileSource::topo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << mapStyleName(c.style).toStdString() << " dark=" << c.darkTheme);
        EXPECT_EQ(tileSource(c.style, c.darkTheme), c.source);
    }
    // An absent or unknown stored style follows the theme.
    EXPECT_EQ(tileSource(parseMapStyle(std::nullopt), true), TileSource::carto);
    EXPECT_EQ(tileSource(parseMapStyle(QStringLiteral("bogus")), false), TileSource::osm);
}

TEST(TileSource, LayersCarryTheirAttributionZoomAndStore) {
    struct Case {
        TileSource source;
        const char* key;
        const char* attribution;
        const char* store;
        int days;
        std::optional<int> maxZoom;
        std::optional<int> maxNativeZoom;
    };
    const Case cases[] = {
        {TileSource::osm, "osm", "OpenStreetMap contributors", "common", 365, std::nullopt, std::nullopt},
        {TileSource::carto, "carto", "OpenStreetMap contributors © CARTO", "carto", 30, 19, std::nullopt},
        {TileSource::topo, "topo", "OpenStreetMap contributors, SRTM © OpenTopoMap (CC-BY-SA)", "common", 365,
         std::nullopt, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const TileLayer layer = tileLayer(c.source);
        EXPECT_EQ(layer.key, QString::fromUtf8(c.key));
        EXPECT_EQ(layer.attribution, QString::fromUtf8(c.attribution));
        // The attribution can be had from the layer or straight from the source; both must give
        // the same text.
        EXPECT_EQ(tileAttribution(c.source), QString::fromUtf8(c.attribution));
        EXPECT_EQ(layer.cacheStore, QString::fromUtf8(c.store));
        EXPECT_EQ(layer.cacheDays, c.days);
        EXPECT_EQ(layer.maxZoom, c.maxZoom);
        EXPECT_EQ(layer.maxNativeZoom, c.maxNativeZoom);
        // Every tile address uses TLS and joins base and path with one slash.
        EXPECT_TRUE(layer.urlTemplate.startsWith(QStringLiteral("https://"))) << layer.urlTemplate.toStdString();
        EXPECT_FALSE(layer.urlTemplate.mid(8).contains(QStringLiteral("//"))) << layer.urlTemplate.toStdString();
        // With no fallback, mid(8) of the empty string is empty too and the check holds, so it
        // needs no condition; the prefix check below does.
        EXPECT_FALSE(layer.fallbackUrlTemplate.mid(8).contains(QStringLiteral("//")));
        if (!layer.fallbackUrlTemplate.isEmpty()) {
            EXPECT_TRUE(layer.fallbackUrlTemplate.startsWith(QStringLiteral("https://")));
        }
    }
}

TEST(TileSource, AddressTemplates) {
    for (const TileSource source : {TileSource::osm, TileSource::topo}) {
        const TileLayer layer = tileLayer(source);
        // Only %1 is replaced and the braces stay as they are: for osm this gives
        // "/osm/{z}/{x}/{y}.png".
        const QString ownPath = QStringLiteral("/%1/{z}/{x}/{y}.png").arg(layer.key);
        SCOPED_TRACE(layer.urlTemplate.toStdString());
        if (layer.fallbackUrlTemplate.isEmpty()) {
            // No own tile service in this build: the public server directly.
            EXPECT_TRUE(layer.urlTemplate.endsWith(QStringLiteral("/{z}/{x}/{y}.png")));
            // The own path also ends in "/{z}/{x}/{y}.png", so the check above cannot tell the two
            // addresses apart. The missing key before {z} does.
            EXPECT_FALSE(layer.urlTemplate.endsWith(ownPath));
        } else {
            EXPECT_TRUE(layer.urlTemplate.endsWith(ownPath));
            EXPECT_TRUE(layer.fallbackUrlTemplate.endsWith(QStringLiteral("/{z}/{x}/{y}.png")));
            EXPECT_FALSE(layer.fallbackUrlTemplate.endsWith(ownPath));
        }
        EXPECT_TRUE(layer.subdomains.isEmpty());
    }
    const TileLayer carto = tileLayer(TileSource::carto);
    EXPECT_TRUE(carto.urlTemplate.contains(QStringLiteral("{s}")));
    EXPECT_TRUE(carto.urlTemplate.contains(QStringLiteral("/dark_all/{z}/{x}/{y}.png")));
    EXPECT_EQ(carto.subdomains, QStringList({"a", "b", "c", "d"}));
    EXPECT_TRUE(carto.fallbackUrlTemplate.isEmpty());
    // The access key, when the build has one, is the only query parameter.
    const qsizetype query = carto.urlTemplate.indexOf(QLatin1Char('?'));
    // indexOf gives -1 when the template has no question mark; there is then no query to look at.
    if (query >= 0) {
        EXPECT_TRUE(carto.urlTemplate.mid(query).startsWith(QStringLiteral("?key=")));
    }
}

}  // namespace
