#pragma once

#include "kit/context_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

class NodesContext;

// The row layout sheet: one switch per row field, each stored at once, and the node whose row
// the sheet shows as its preview (the first of the filtered list).
class NodeLayoutController : public QObject, public ContextLink<NodesContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Each field with its "name", "label" and whether rows show it ("shown").
    Q_PROPERTY(QVariantList fields READ fields NOTIFY fieldsChanged)
    // The number of the first node of the filtered list; -1 with none.
    Q_PROPERTY(double previewNode READ previewNode NOTIFY previewNodeChanged)

public:
    explicit NodeLayoutController(NodesContext* context = nullptr, QObject* parent = nullptr);

    QVariantList fields() const { return _fields; }
    double previewNode() const { return _previewNode; }

    Q_INVOKABLE void setFieldShown(const QString& name, bool shown);

signals:
    void fieldsChanged();
    void previewNodeChanged();

private:
    void contextSet() override;
    void _refreshFields();
    void _refreshPreview();

    QVariantList _fields;
    double _previewNode = -1;
};
