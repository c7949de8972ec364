#pragma once

#include "store/tables/node.h"

#include <QTypeInfo>

#include <memory>
#include <utility>

// One row of the node list: a handle on the node's value as the list applied it. The list holds
// thousands of rows and shifts them whenever rows go in or out above them; a handle shifts as two
// pointers where a node's value is some hundred bytes. The value is shared by the copies of the
// row and never changes: a node's new value is a new handle.
class NodeListRow {
public:
    NodeListRow() = default;
    explicit NodeListRow(Node node) : _node(std::make_shared<const Node>(std::move(node))) {}

    const Node& operator*() const { return *_node; }
    const Node* operator->() const { return _node.get(); }

    // By value: two handles on equal nodes are the same row.
    bool operator==(const NodeListRow& other) const {
        return _node == other._node || (_node && other._node && *_node == *other._node);
    }

private:
    std::shared_ptr<const Node> _node;
};

// Moved in memory as a whole (a shared pointer is).
Q_DECLARE_TYPEINFO(NodeListRow, Q_RELOCATABLE_TYPE);
