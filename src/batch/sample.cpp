/*
 * Maps the kinds of K/D data to their option words and message labels, and option words back to
 * kinds.
 */
#include "batch/sample.h"

namespace batch {

std::string_view kd_kind_name(KdKind kind) {
  switch (kind) {
    case KdKind::kKofH:
      return "k-of-h";
    case KdKind::kKofTheta:
      return "k-of-theta";
    case KdKind::kDofTheta:
      return "d-of-theta";
  }
  return "";
}

std::optional<KdKind> parse_kd_kind(std::string_view text) {
  // Compares with kd_kind_name, so each spelling is kept in one place. The match is exact:
  // "K-of-h" gives nullopt. A new kind must join this list to be parsed.
  for (KdKind kind : {KdKind::kKofH, KdKind::kKofTheta, KdKind::kDofTheta}) {
    if (text == kd_kind_name(kind)) return kind;
  }
  return std::nullopt;
}

std::string_view kd_kind_label(KdKind kind) {
  switch (kind) {
    case KdKind::kKofH:
      return "K(h)";
    case KdKind::kKofTheta:
      return "K(theta)";
    case KdKind::kDofTheta:
      return "D(theta)";
  }
  return "";
}

}  // namespace batch
