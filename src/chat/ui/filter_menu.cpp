/*
 * Keeps the three inputs of the word filter's menu and words its two entries from them. Each
 * setter drops an equal value, so the shared `changed` signal, which makes bindings read every
 * property again, fires only on a real change.
 */
#include "chat/ui/filter_menu.h"

void FilterMenu::setCount(int count) {
    if (count == _count) return;
    _count = count;
    emit changed();
}

void FilterMenu::setShowFiltered(bool show) {
    if (show == _showFiltered) return;
    _showFiltered = show;
    emit changed();
}

void FilterMenu::setOffHere(bool off) {
    if (off == _offHere) return;
    _offHere = off;
    emit changed();
}

QString FilterMenu::showEntryText() const {
    if (!showEntryShown()) return {};
    return (_showFiltered ? QStringLiteral("Скрыть %1 отфильтрованных") : QStringLiteral("Показать %1 отфильтрованных"))
        .arg(_count);
}

QString FilterMenu::hereEntryText() const {
    return _offHere ? QStringLiteral("Включить фильтрацию") : QStringLiteral("Отключить фильтрацию");
}
