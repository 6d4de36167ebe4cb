// The frame's critical-error handler (INT 24h): the error box with the
// drive's heading and the error's text, R to retry and A to abort. It never
// lets DOS end the program: Abort answers "ignore" and marks the operation
// failed.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "resident/guarded_file.h"
#include "resident/reslib.h"

namespace resident {

namespace {

constexpr std::uint8_t kBoxAttribute = 0x70;
constexpr int kHeadingRow = 9, kHeadingColumn = 27;
constexpr int kTextRow = 10, kTextColumn = 28;
constexpr int kPromptRow = 12, kPromptColumn = 27;
// The columns of the prompt's "R" and "A": it starts at column 27, and the letters are its
// characters 4 and 13.
constexpr int kRetryColumn = 31, kAbortColumn = 40;
constexpr std::uint8_t kIgnore = 0, kRetry = 1;
constexpr std::uint8_t kCharacterDevice = 0x80;  // AH bit 7
constexpr std::uint8_t kPaperOut = 9, kPrinterOffline = 13;
constexpr std::size_t kDriveLetterAt = 14;  // the "a" of the heading

constexpr std::string_view kDiskHeading = "Disk error on a:";
constexpr std::string_view kPrinterHeading = "Printer error:";
constexpr std::string_view kPrompt = "    Retry or Abort ?   ";

// By DOS critical-error code; codes past the table are disk errors too.
constexpr std::array<std::string_view, 14> kErrorTexts = {
    "Disk is write protected", "No such drive on system", "No disk or unformatted ",
    "Disk error or bad disk ", "Disk error or bad disk ", "Disk error or bad disk ",
    "Disk error or bad disk ", "Disk error or bad disk ", "Disk error or bad disk ",
    "Printer out of paper   ", "Disk error or bad disk ", "Disk error or bad disk ",
    "Disk error or bad disk ", "Printer offline        ",
};

class BoxScreen {
 public:
  BoxScreen(pc::Machine& m, std::uint16_t ds) : m_(m), s_(state(m, ds)) {
    if (!s_.screen_touched) enter_video(m, ds);
  }

  // The image holds all characters first and then all attributes, while video memory alternates
  // them. Swapping makes one routine serve both ways: the first call shows the box and leaves the
  // covered cells in the image, the second puts them back and returns the box to the image.
  void exchange(std::uint8_t* image) {
    std::uint8_t* characters = image;
    std::uint8_t* attributes = image + kErrorBoxColumns * kErrorBoxRows;
    for (int row = 0; row < kErrorBoxRows; ++row) {
      std::uint8_t* video = m_.memory().at(cell(kErrorBoxTop + row, kErrorBoxLeft));
      for (int i = 0; i < kErrorBoxColumns; ++i) {
        std::swap(*characters++, video[2 * i]);
        std::swap(*attributes++, video[2 * i + 1]);
      }
    }
  }
  // Characters only: the box's attributes stay.
  void write(int row, int column, std::string_view text) {
    for (char c : text) {
      m_.memory().write8(cell(row, column), static_cast<std::uint8_t>(c));
      ++column;
    }
  }
  // Foreground and background change places; intensity and blink stay.
  void invert(int row, int column) {
    // A cell's attribute byte follows its character. 70h becomes 07h, and a second call turns it
    // back into 70h.
    const std::uint32_t at = cell(row, column) + 1;
    const std::uint8_t a = m_.memory().read8(at);
    m_.memory().write8(
        at, static_cast<std::uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07)));
  }

 private:
  // Linear address of a cell's character on the page in use, two bytes a cell: row 12, column 31
  // lies (12 * 80 + 31) * 2 = 1982 bytes into the page.
  std::uint32_t cell(int row, int column) const {
    return (static_cast<std::uint32_t>(s_.video_segment) << 4) + s_.page_offset +
           static_cast<std::uint32_t>(row * 80 + column) * 2u;
  }
  pc::Machine& m_;
  ResLibState& s_;
};

std::uint16_t read_key(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0000;
  m.interrupt(0x16, r);
  return r.ax;
}

void beep(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0E07;
  r.bx = 0;
  m.interrupt(0x10, r);
}

void critical_error(pc::Machine& m, std::uint16_t cs, std::uint16_t box_offset, pc::Registers& r) {
  const std::uint16_t ds = m.memory().read16(pc::FarPtr{cs, code::data_segment_word});
  ResLibState& s = state(m, ds);
  // One Abort answers every further error of the same operation.
  if (s.abort_flag) {
    r.set_al(kIgnore);
    return;
  }
  m.sti();
  std::uint8_t code = static_cast<std::uint8_t>(r.di & 0xFF);
  const bool device = (r.ah() & kCharacterDevice) != 0;
  // For a character device the code DOS passed in DI is overridden, so the text is always the last
  // one in the table.
  if (device) code = kPrinterOffline;
  std::string heading(kDiskHeading);
  // AL holds the drive number, 0 for A, so 2 gives "C". It has to be read before the answer is set
  // in the same register.
  heading[kDriveLetterAt] = static_cast<char>('A' + r.al());
  if (device || code == kPaperOut) heading = kPrinterHeading;

  std::uint8_t* image = m.memory().at(pc::FarPtr{ds, box_offset}.linear());
  // The last exchange left the previous error's texts in the image, so the four inner rows are
  // blanked between their side borders before the box is shown.
  for (int row = 1; row <= 4; ++row)
    std::fill_n(image + row * kErrorBoxColumns + 1, kErrorBoxColumns - 2, ' ');
  BoxScreen box(m, ds);
  box.exchange(image);
  box.write(kHeadingRow, kHeadingColumn, heading);
  // A code of 14 or more takes entry 3, the general disk error.
  box.write(kTextRow, kTextColumn, code < kErrorTexts.size() ? kErrorTexts[code] : kErrorTexts[3]);
  box.write(kPromptRow, kPromptColumn, kPrompt);
  box.invert(kPromptRow, kRetryColumn);
  box.invert(kPromptRow, kAbortColumn);
  std::uint8_t answer = 0;
  while (answer == 0) {
    // The low byte is the key's character. Any key but R and A, in either case, beeps and the wait
    // goes on.
    switch (read_key(m) & 0xFF) {
      case 'R':
      case 'r':
        answer = 'R';
        break;
      case 'A':
      case 'a':
        answer = 'A';
        break;
      default:
        beep(m);
    }
  }
  // The highlights are undone before the box goes back into the image; otherwise the next error's
  // inversion would turn them off instead of on.
  box.invert(kPromptRow, kRetryColumn);
  box.invert(kPromptRow, kAbortColumn);
  box.exchange(image);
  if (answer == 'R') {
    r.set_al(kRetry);
  } else {
    // The flag outlives this call: it silences the later errors of the operation and tells the
    // file layer, through ErrorGuard's aborted, to report failure although DOS was told to ignore
    // the error. The next ErrorGuard clears it.
    s.abort_flag = 1;
    r.set_al(kIgnore);
  }
}

}  // namespace

// Lays the empty box out as exchange expects it: six rows of characters, then an attribute for
// each, the one for cell i lying characters.size() bytes after it.
std::array<pc::u8, kErrorBoxSize> initial_error_box() {
  std::string characters;
  characters += '\xC9' + std::string(kErrorBoxColumns - 2, '\xCD') + '\xBB';
  for (int row = 1; row <= 4; ++row)
    characters += '\xBA' + std::string(kErrorBoxColumns - 2, ' ') + '\xBA';
  characters += '\xC8' + std::string(kErrorBoxColumns - 2, '\xCD') + '\xBC';
  std::array<pc::u8, kErrorBoxSize> box{};
  for (std::size_t i = 0; i < characters.size(); ++i) {
    box[i] = static_cast<pc::u8>(characters[i]);
    box[characters.size() + i] = kBoxAttribute;
  }
  return box;
}

// The machine is captured by reference and must outlive the handler. The data segment is looked up
// through cs at each error, not here.
void register_error_handler(pc::Machine& m, std::uint16_t cs, std::uint16_t box_offset) {
  m.register_handler(pc::FarPtr{cs, code::error_handler}, [&m, cs, box_offset](pc::Registers& r) {
    critical_error(m, cs, box_offset, r);
  });
}

}  // namespace resident
