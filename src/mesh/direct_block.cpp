/*
 * Checks the key before the flag: an unmessagable node without a key reports noKey.
 */
#include "mesh/direct_block.h"

std::optional<DirectBlock> directBlock(const std::optional<Node>& row) {
    if (!row || !row->publicKey || row->publicKey->isEmpty()) return DirectBlock::noKey;
    if (row->isUnmessagable) return DirectBlock::unmessagable;
    return std::nullopt;
}
