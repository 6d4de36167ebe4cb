/*
 * Wraps one libvterm terminal: bytes go in through feed, libvterm's callbacks report cursor
 * visibility and scrolled-off lines back to the object, and cell and pc read the resulting screen.
 * libvterm holds the object's address as callback data, so the object can be neither copied nor
 * moved. A flag raised during resize lets the callbacks tell lines pushed up by a smaller size
 * from lines scrolled off by output.
 */
#pragma once
// libvterm's own screen layer, the model the terminal is held to: fed the
// same output, its cells after the mapping to PC cells are what the PC must show.
// Lines scrolled off the top wait in a scrollback; a larger size takes back
// as many as smaller sizes pushed up, as the cell terminal does.
#include <vterm.h>

#include <string_view>
#include <vector>

#include "pcterm/cell_terminal.h"
#include "pcterm/pc_cell.h"

namespace pcterm::testing {

class ReferenceScreen {
 public:
  ReferenceScreen(int rows, int columns)
      : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps the pointer and does not copy the table. One table serves all
    // instances, as the user pointer says which object is meant.
    static const VTermScreenCallbacks callbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor =
            [](VTermPos, VTermPos, int visible, void* user) {
              static_cast<ReferenceScreen*>(user)->visible_ = visible != 0;
              return 1;
            },
        .settermprop =
            [](VTermProp prop, VTermValue* value, void* user) {
              if (prop == VTERM_PROP_CURSORVISIBLE)
                static_cast<ReferenceScreen*>(user)->visible_ = value->boolean != 0;
              return 1;
            },
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline =
            [](int width, const VTermScreenCell* cells, void* user) {
              auto* self = static_cast<ReferenceScreen*>(user);
              self->scrollback_.emplace_back(cells, cells + width);
              // Lines scrolled off by plain output are stored too, but they earn no right to come
              // back.
              if (self->resizing_) ++self->resize_pushed_;
              return 1;
            },
        .sb_popline =
            [](int width, VTermScreenCell* cells, void* user) {
              auto* self = static_cast<ReferenceScreen*>(user);
              // Returning 0 tells libvterm there is no line to restore. If smaller sizes pushed up
              // 5 lines, growing by 10 rows gets 5 back, however many more the scrollback holds.
              if (self->scrollback_.empty() || self->resize_pushed_ == 0) return 0;
              --self->resize_pushed_;
              const std::vector<VTermScreenCell>& line = self->scrollback_.back();
              for (int c = 0; c < width; ++c) {
                // The stored line may be narrower than the screen is now; the columns past its end
                // become blank cells of width 1 in the default colours. A wider line is cut at the
                // new width.
                if (c < static_cast<int>(line.size())) {
                  cells[c] = line[static_cast<std::size_t>(c)];
                  continue;
                }
                cells[c] = VTermScreenCell{};
                cells[c].width = 1;
                vterm_state_get_default_colors(vterm_obtain_state(self->vt_), &cells[c].fg,
                                               &cells[c].bg);
              }
              self->scrollback_.pop_back();
              return 1;
            },
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    // libvterm expects a reset before a screen is first used; it comes last so that the callbacks
    // and the alternate screen are already in place.
    vterm_screen_reset(screen_, 1);
  }
  ~ReferenceScreen() { vterm_free(vt_); }
  ReferenceScreen(const ReferenceScreen&) = delete;
  ReferenceScreen& operator=(const ReferenceScreen&) = delete;

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    // The callbacks run inside vterm_set_size, so the flag has to be up for exactly that call.
    resizing_ = true;
    vterm_set_size(vt_, rows, columns);
    resizing_ = false;
    settle_after_resize(vt_);
  }
  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    return c;
  }
  PcCell pc(int row, int column, PcDisplay display) const {
    return pc_cell(cell(row, column), display);
  }
  VTermPos cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }
  bool cursor_visible() const { return visible_; }

 private:
  int rows_, columns_;
  VTerm* vt_;
  VTermScreen* screen_;
  bool visible_ = true;
  std::vector<std::vector<VTermScreenCell>> scrollback_;
  bool resizing_ = false;
  // Lines pushed up by resizes and not yet taken back. Each is also counted in scrollback_, so
  // this never exceeds its size.
  int resize_pushed_ = 0;
};

}  // namespace pcterm::testing
