#pragma once

#include "store/tables/node.h"

#include <optional>

// Why a node cannot take a direct message:
// - noKey: the node is unknown, or no public key of it is stored (direct messages are
//   encrypted to that key);
// - unmessagable: the node declares that it takes no direct messages.
enum class DirectBlock { noKey, unmessagable };

// The reason a direct message to the node (its row, or none when it is unknown) is not
// possible; none when it is.
std::optional<DirectBlock> directBlock(const std::optional<Node>& row);
