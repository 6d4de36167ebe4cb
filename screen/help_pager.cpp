// The help pager: every page of a table once, from a given page on.
#include "screen/keys.h"
#include "screen/menu.h"
#include "screen/window_ops.h"

namespace screen {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr int kPromptRow = 10;
constexpr int kPromptColumn = 2;
constexpr int kLineColumn = 1;

// Index of the first line of page `page`; the table's end when there is none.
std::size_t page_start(HelpTable table, int page) {
  std::size_t i = 0;
  for (int p = 0; p < page; ++p) {
    while (i < table.size() && table[i] != nullptr) ++i;
    ++i;
    if (i >= table.size() || table[i] == nullptr) return table.size();
  }
  return i;
}

}  // namespace

int help_page_count(HelpTable table) {
  int pages = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] != nullptr) continue;
    ++pages;
    if (i + 1 >= table.size() || table[i + 1] == nullptr) break;
  }
  return pages;
}

void show_help(const Window& w, HelpTable table, int start_page) {
  // The start page must be one of the table; any other starts at page 0.
  std::size_t line = page_start(table, start_page);
  if (line >= table.size()) {
    start_page = 0;
    line = 0;
  }
  const bool was_full = w.full_screen();
  if (was_full) {
    w.set_full_screen(false);
    show_small_window(w);
  }
  save_work_area(w);
  clear_title(w);
  clear_work_area(w);
  clear_status_line(w);
  set_title(w, w.geometry.help_title);
  set_status(w, kHelpMoreText);

  int page = start_page;
  int row = 0;
  for (;;) {
    if (line < table.size() && table[line] != nullptr) {
      window_text(w, table[line++], row++, kLineColumn);
      continue;
    }
    ++line;
    ++page;
    window_cursor(w, kPromptRow, kPromptColumn);
    if (line >= table.size() || table[line] == nullptr) {
      line = 0;
      page = 0;
    }
    if (page == start_page) set_status(w, kHelpEndText);
    if (key_character(read_key(w.m)) == kEsc) break;
    clear_work_area(w);
    if (page == start_page) break;
    row = 0;
  }

  clear_status_line(w);
  clear_title(w);
  clear_work_area(w);
  save_work_area(w);
  if (was_full) {
    w.set_full_screen(true);
    show_full_screen(w);
  }
}

}  // namespace screen
