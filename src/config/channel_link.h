#pragma once

#include "core/proto/messages.h"

#include <QString>

// A link that shares channels: "https://" + the link host + "/e/", "?add=true" for channels meant
// to be added to the existing ones, then "#" and the URL-safe Base64 (without "=") of a
// ChannelSet. Also read: the bare payload, the host's "www." form, and the mesh project's own
// scheme ("durazodaze://e/#..." or "durazodaze:e#...").
struct ChannelLink {
    durazodaze::ChannelSet channelSet;
    bool add = false;

    // Longest payload read, in characters.
    static constexpr int maxPayload = 16384;
    // Most channel entries a link carries: one a slot of the radio.
    static constexpr int maxChannels = 8;
    // Longest text that can be a link: the longest payload in the longest frame read around it
    // (in angle brackets, on the host's "www." form, with an add parameter before and after the
    // payload). A longer text is refused before it is read at all.
    static int maxText();

    // Fails with ConfigFormatError: "Ссылка пуста", "Это не ссылка на каналы Durazodaze",
    // "В ссылке нет данных каналов", "Ссылка слишком длинная", "Неверные данные каналов в ссылке",
    // "Не удалось прочитать данные каналов", "В ссылке больше 8 каналов" (counted before any
    // entry is decoded). An add link keeps no LoRa settings.
    static ChannelLink parse(const QString& text);
    // The link of a set; an add link leaves the LoRa settings out.
    static QString encode(const durazodaze::ChannelSet& set, bool add = false);
    // The host channel links are written with.
    static QString host();
};
