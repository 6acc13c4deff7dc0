// The signing key as the login reply delivers it: the "st" header is the
// Base64 of seven pieces joined by "_" ("p0_p1_S_p3_p4_p5_p6"), where piece 2,
// S, is a selector naming the order in which the other six pieces are joined
// (without separators) into the key:
//   "a": 0 1 3 4 5 6      "b": 6 5 4 3 1 0      "c": 1 3 5 0 4 6
// Pieces after the seventh are ignored. A header with fewer than seven pieces
// or another selector yields no key: the client keeps the key it had.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace protocol {

enum class KeyPiecesOutcome { Joined, UnknownSelector, TooFewPieces };

struct KeyPiecesResult {
  KeyPiecesOutcome outcome = KeyPiecesOutcome::TooFewPieces;
  std::string key;     // the joined key; empty unless Joined
  size_t pieces = 0;   // how many "_"-separated pieces the text had
};

// The piece numbers joined for `selector`, in order; empty for any selector
// other than "a", "b" and "c".
std::span<const int> KeyJoinOrder(std::string_view selector);

// Splits the decoded "st" text at every "_" and joins the pieces in the
// selector's order.
KeyPiecesResult JoinKeyPieces(std::string_view decoded);

// Server side: the decoded "st" text for the six key pieces (for positions
// 0, 1, 3, 4, 5, 6, in that order) and a selector; the pieces must not hold
// "_". `key` receives what JoinKeyPieces will make of it.
std::string ComposeKeyPieces(const std::array<std::string, 6>& pieces, std::string_view selector, std::string& key);

// The text a signature is computed with: the Base64 of the key (what the
// client stores and signs with).
std::string SigningKeyText(std::string_view key);

}  // namespace protocol
