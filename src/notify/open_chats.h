#pragma once

#include <QHash>
#include <QString>

// The conversation views now on screen, counted per chat key ("dm:" + node number, or the
// channel key): a chat stays open while any of its views is.
class OpenChats {
public:
    // Registers one more view of the chat; returns the number of its views.
    int open(const QString& chat);
    // Unregisters one view of the chat.
    void close(const QString& chat);
    bool isOpen(const QString& chat) const;

private:
    QHash<QString, int> _counts;
};
