/*
 * Counts views per chat, so closing one of two leaves the chat open.
 */
#include "notify/open_chats.h"

int OpenChats::open(const QString& chat) {
    const int count = _counts.value(chat, 0) + 1;
    _counts.insert(chat, count);
    return count;
}

void OpenChats::close(const QString& chat) {
    const int count = _counts.value(chat, 0);
    // The key must go with the last view, as isOpen tests only its presence.
    if (count <= 1)
        _counts.remove(chat);
    else
        _counts.insert(chat, count - 1);
}

bool OpenChats::isOpen(const QString& chat) const { return _counts.contains(chat); }
