/*
 * Splits a decoded text at its underscores and joins six of the first seven pieces in the order
 * that piece 2 selects. ComposeKeyPieces goes the other way, then runs JoinKeyPieces on its own
 * result, so the key it reports comes from the same code that reads the text.
 */
#include "protocol/key_pieces.h"

#include <vector>

#include "protocol/signing.h"

namespace protocol {

namespace {
constexpr std::array<int, 6> kOrderA{0, 1, 3, 4, 5, 6};
constexpr std::array<int, 6> kOrderB{6, 5, 4, 3, 1, 0};
constexpr std::array<int, 6> kOrderC{1, 3, 5, 0, 4, 6};
constexpr size_t kPieceCount = 7;
}  // namespace

std::span<const int> KeyJoinOrder(std::string_view selector) {
  if (selector == "a") return kOrderA;
  if (selector == "b") return kOrderB;
  if (selector == "c") return kOrderC;
  return {};
}

KeyPiecesResult JoinKeyPieces(std::string_view decoded) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    const size_t cut = decoded.find('_', start);
    // The pieces are views into `decoded`, not copies. Neighbouring underscores give an empty
    // piece that still counts, and an empty text gives one piece.
    pieces.push_back(decoded.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  KeyPiecesResult result;
  result.pieces = pieces.size();
  if (pieces.size() < kPieceCount) {
    result.outcome = KeyPiecesOutcome::TooFewPieces;
    return result;
  }
  const auto order = KeyJoinOrder(pieces[2]);
  if (order.empty()) {
    result.outcome = KeyPiecesOutcome::UnknownSelector;
    return result;
  }
  // "A_B_c_D_E_F_G" has selector "c", order 1 3 5 0 4 6, and so gives "BDFAEG".
  for (int i : order) result.key += pieces[static_cast<size_t>(i)];
  result.outcome = KeyPiecesOutcome::Joined;
  return result;
}

std::string ComposeKeyPieces(const std::array<std::string, 6>& pieces, std::string_view selector, std::string& key) {
  // Position of each of the six pieces in the seven-piece text.
  static constexpr std::array<int, 6> kSlots{0, 1, 3, 4, 5, 6};
  std::array<std::string_view, kPieceCount> slots;
  slots[2] = selector;
  for (size_t i = 0; i < pieces.size(); ++i) slots[static_cast<size_t>(kSlots[i])] = pieces[i];
  std::string text;
  for (size_t i = 0; i < kPieceCount; ++i) {
    if (i) text += '_';
    text += slots[i];
  }
  // With an unknown selector `key` ends up empty, although the text is still returned.
  key = JoinKeyPieces(text).key;
  return text;
}

std::string SigningKeyText(std::string_view key) { return Base64Encode(key); }

}  // namespace protocol
