/*
 * Remakes a body's rich text when the source, the link flag or the colour changes, but not before
 * the component is complete.
 */
#include "chat/ui/link_body.h"

#include "chat/ui/chat_ui.h"

void LinkBody::setSource(const QString& source) {
    if (source == _source) return;
    _source = source;
    emit sourceChanged();
    makeHtml();
}

void LinkBody::setLinks(bool links) {
    if (links == _links) return;
    _links = links;
    emit linksChanged();
    makeHtml();
}

void LinkBody::setLinkColor(const QColor& color) {
    if (color == _linkColor) return;
    _linkColor = color;
    emit linkColorChanged();
    makeHtml();
}

void LinkBody::componentComplete() {
    _complete = true;
    makeHtml();
}

void LinkBody::makeHtml() {
    if (!_complete) return;
    QString html = _links ? ChatUi::linkHtml(_source, _linkColor) : QString();
    // An unchanged result, such as after a new colour while links are off, sends no signal.
    if (html == _html) return;
    _html = std::move(html);
    emit htmlChanged();
}
