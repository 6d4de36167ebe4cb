/*
 * Builds the banner's lines as code page 437 strings, the top and bottom through one shared
 * routine.
 */
#include "resident/banner.h"

namespace resident {

namespace {
constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC';
constexpr char kDouble = '\xCD', kSide = '\xBA';

// Left, text and right have to total 40 for the line to come out as wide as banner_middle's.
std::string rule(char left_corner, std::size_t left, std::string_view text, std::size_t right,
                 char right_corner) {
  std::string s(1, left_corner);
  s.append(left, kDouble);
  s.append(text);
  s.append(right, kDouble);
  s.push_back(right_corner);
  return s;
}
}  // namespace

std::string banner_top(std::size_t left, std::string_view text, std::size_t right) {
  return rule(kTopLeft, left, text, right, kTopRight);
}

std::string banner_bottom(std::size_t left, std::string_view text, std::size_t right) {
  return rule(kBottomLeft, left, text, right, kBottomRight);
}

std::string banner_middle(std::string_view text) {
  std::string s(1, kSide);
  s.append(text.substr(0, kBannerWidth - 2));
  // The min keeps the unsigned difference from wrapping when the text was cut: 10 characters get
  // 30 blanks, 50 get none.
  s.append(kBannerWidth - 2 - std::min(text.size(), kBannerWidth - 2), ' ');
  s.push_back(kSide);
  return s;
}

}  // namespace resident
