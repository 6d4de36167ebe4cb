#pragma once
// What marking keeps between its uses: the prefix of the next movement or
// mark, and a selection begun but not finished. It lives in KTMODEM's data
// segment and is not reset when marking starts again.
#include <cstddef>
#include <cstdint>

#include "ktmodem/terminal/terminal_state.h"
#include "pc/le_types.h"

namespace modem {

// Values of `mark_prefix`: the unit of the next movement or mark.
enum class MarkUnit : std::uint16_t { character = 0, word = 1, tab = 2, line = 3, sentence = 4 };

struct MarkingState {
  pc::le16 mark_prefix;
  pc::le16 mark_pending;        // the first mark of a selection is made
  TerminalPosition mark_start;  // where that mark was made
  // `transfer_buffer` holds the text of the last mark; a file transfer, which
  // takes the buffer over, clears it.
  pc::le16 marked_text_held;
};

static_assert(alignof(MarkingState) == 1);
static_assert(offsetof(MarkingState, mark_prefix) == 0);
static_assert(offsetof(MarkingState, mark_pending) == 2);
static_assert(offsetof(MarkingState, mark_start) == 4);
static_assert(offsetof(MarkingState, marked_text_held) == 8);
static_assert(sizeof(MarkingState) == 10);

}  // namespace modem
