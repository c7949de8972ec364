/*
 * Backs an editor of what a node's row shows: the list of fields with their labels and switches,
 * and the node used for the preview. A switch is written to the app settings as an encoded layout
 * and does not touch the cached list. That list is read again from the node settings when the
 * context reports a state change. The preview follows the first node of the node list.
 */
#include "nodes/ui/node_layout_controller.h"

#include "app/provider_container.h"
#include "nodes/node_layout.h"
#include "nodes/node_list_model.h"
#include "nodes/node_providers.h"
#include "nodes/node_settings.h"
#include "nodes/ui/nodes_context.h"
#include "store/app_database.h"
#include "store/app_settings.h"

namespace {

QString labelOf(NodeRowField field) {
    // There is no default case, so a compiler that checks switches over enums can point out a new
    // field without a label.
    switch (field) {
        case NodeRowField::id:
            return QStringLiteral("Идентификатор");
        case NodeRowField::role:
            return QStringLiteral("Роль устройства");
        case NodeRowField::preset:
            return QStringLiteral("Пресет");
        case NodeRowField::lastHeard:
            return QStringLiteral("Время последнего вещания");
        case NodeRowField::hops:
            return QStringLiteral("Прыжков");
        case NodeRowField::position:
            return QStringLiteral("Позиция");
        case NodeRowField::signal:
            return QStringLiteral("Сигнал");
        case NodeRowField::mqtt:
            return QStringLiteral("MQTT");
        case NodeRowField::publicKey:
            return QStringLiteral("Публичный ключ");
        case NodeRowField::hardware:
            return QStringLiteral("Модель устройства");
        case NodeRowField::firmware:
            return QStringLiteral("Версия прошивки");
    }
    // Reached only by a value outside the cases above, which gets an empty label.
    return {};
}

}  // namespace

NodeLayoutController::NodeLayoutController(NodesContext* context, QObject* parent)
    : QObject(parent), ContextLink(context) {
    if (context) contextSet();
    // Without a context these give the fields of a default layout and leave the preview at no
    // node.
    _refreshFields();
    _refreshPreview();
}

void NodeLayoutController::contextSet() {
    NodesContext* environment = context();
    connect(environment, &NodesContext::stateChanged, this, &NodeLayoutController::_refreshFields);
    NodeListModel* list = environment->list();
    // Both signals are needed: the first node can change while the count stays the same, for
    // instance when the order changes.
    connect(list, &NodeListModel::countChanged, this, &NodeLayoutController::_refreshPreview);
    connect(list, &NodeListModel::nodesChanged, this, &NodeLayoutController::_refreshPreview);
    _refreshFields();
    _refreshPreview();
}

void NodeLayoutController::setFieldShown(const QString& name, bool shown) {
    NodesContext* environment = context();
    if (!environment) return;
    ProviderContainer& providers = environment->container();
    for (NodeRowField field : nodeRowFields()) {
        // An unknown name matches no field, so nothing is written.
        if (nodeRowFieldName(field) != name) continue;
        // Toggles the layout as the settings hold it now, not the cached fields, so that a change
        // made elsewhere is not overwritten by an older copy.
        const NodeLayout next = providers.nodeProviders().settings()->nodeLayout().toggle(field, shown);
        providers.appSettings().setNodesLayout(next.encode());
    }
}

void NodeLayoutController::_refreshFields() {
    NodesContext* environment = context();
    const NodeLayout layout =
        environment ? environment->container().nodeProviders().settings()->nodeLayout() : NodeLayout();
    QVariantList fields;
    for (NodeRowField field : nodeRowFields())
        fields.append(QVariantMap{{QStringLiteral("name"), nodeRowFieldName(field)},
                                  {QStringLiteral("label"), labelOf(field)},
                                  {QStringLiteral("shown"), layout.shows(field)}});
    // The state signal covers more than the layout, so an equal list ends here without a rebuild
    // in the view.
    if (fields == _fields) return;
    _fields = fields;
    emit fieldsChanged();
}

void NodeLayoutController::_refreshPreview() {
    NodesContext* environment = context();
    const NodeListModel* list = environment ? environment->list() : nullptr;
    // -1 stands for no node, with no context or an empty list; the count is checked first because
    // row 0 exists only when it is above zero.
    const double first = list && list->count() > 0 ? double(list->nodeAt(0).num) : -1.0;
    // Comparing doubles with == is exact here, since both hold whole numbers converted the same
    // way.
    if (first == _previewNode) return;
    _previewNode = first;
    emit previewNodeChanged();
}
