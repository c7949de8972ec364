#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>

// A message body as its text item draws it: the body itself and, when it holds web links, its rich
// text (ChatUi::linkHtml) with the links in their colour. Kept in C++ so that a list row given
// another message hands its body over without copying it onto the script heap.
class LinkBody : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    // Whether the source holds a web link at all (the rich text is made only then).
    Q_PROPERTY(bool links READ links WRITE setLinks NOTIFY linksChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY linkColorChanged)
    // The rich text; empty without links.
    Q_PROPERTY(QString html READ html NOTIFY htmlChanged)

public:
    using QObject::QObject;

    const QString& source() const { return _source; }
    bool links() const { return _links; }
    const QColor& linkColor() const { return _linkColor; }
    const QString& html() const { return _html; }
    void setSource(const QString& source);
    void setLinks(bool links);
    void setLinkColor(const QColor& color);

    void classBegin() override {}
    // The rich text is made once every property is set, then at each change.
    void componentComplete() override;

signals:
    void sourceChanged();
    void linksChanged();
    void linkColorChanged();
    void htmlChanged();

private:
    void makeHtml();

    QString _source;
    bool _links = true;
    QColor _linkColor;
    QString _html;
    bool _complete = false;
};
