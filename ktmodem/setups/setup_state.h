#pragma once
// What the new-number entry and the two setup screens keep between uses: the
// highlighted item of each menu, and the full screen's bottom rows while a
// setup draws its menu and message line over them.
#include <array>
#include <cstddef>

#include "pc/le_types.h"

namespace modem {

// Rows 23 and 24 of the full screen, characters then attributes.
inline constexpr std::size_t kBottomRowsImageSize = 2 * 80 * 2;

struct SetupState {
  pc::le16 new_number_selection;  // new-number entry's menu, 0-1
  pc::le16 comm_selection;        // SETUP C's menu, 0-5
  pc::le16 display_selection;     // SETUP D's menu, 0-5
  std::array<pc::u8, kBottomRowsImageSize> bottom_rows;
};

static_assert(alignof(SetupState) == 1);
static_assert(offsetof(SetupState, new_number_selection) == 0);
static_assert(offsetof(SetupState, comm_selection) == 2);
static_assert(offsetof(SetupState, display_selection) == 4);
static_assert(offsetof(SetupState, bottom_rows) == 6);
static_assert(sizeof(SetupState) == 6 + kBottomRowsImageSize);

}  // namespace modem
