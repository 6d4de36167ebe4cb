/*
 * Supplies bytes to feed to terminals under test: a generator driven by a seed and a reader for
 * recorded files. The generator appends one whole item at a time, chosen by a ten-way draw, until
 * the wanted size is reached, so a stream never ends inside an escape sequence or a UTF-8
 * character. Neither function keeps state between calls.
 */
#pragma once
// Output streams for the terminal tests: random mixtures of text, UTF-8,
// controls and the escape sequences programs send (colours of every form,
// cursor movement, erasing, inserting, scroll regions, modes, protected
// cells and selective erase, the screen-wide reverse), and the
// recorded output of real programs kept in fixtures/.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace pcterm::testing {

inline std::string random_terminal_stream(std::uint32_t seed, std::size_t size) {
  std::mt19937 rng(seed);
  // Gives 0 to n - 1, so n must be above zero. A plain remainder is used because the standard
  // fixes the output of mt19937 but not that of its distributions.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Whole, well-formed characters only, and the combining accent brings its own 'e'. The guard's
  // pass-through test needs this, since the guard rewrites malformed bytes and trims piled-up
  // marks.
  static const char* const kUtf8[] = {"\xC3\xA9",     "\xE2\x94\x80", "\xE2\x94\x81",
                                      "\xE2\x95\xAD", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                      "e\xCC\x81",    "\xE2\x82\xAC", "\xE2\x80\x9C",
                                      "\xC3\xA3",     "\xE2\x96\x88", "\xEF\xBC\xA1"};
  // ESC and its letter are separate literals because a hex escape takes in every hex digit that
  // follows: written together, the D would join the 1b.
  static const char* const kControls[] = {"\r",
                                          "\n",
                                          "\b",
                                          "\t",
                                          "\r\n",
                                          "\x1b"
                                          "D",
                                          "\x1b"
                                          "M",
                                          "\x1b"
                                          "7",
                                          "\x1b"
                                          "8",
                                          "\a"};
  static const char* const kModes[] = {"?25l", "?25h", "?1049h", "?1049l", "?7l", "?7h",  "4h",
                                       "4l",   "?6h",  "?6l",    "?5h",    "?5l", "?47h", "?47l",
                                       "1\"q", "0\"q", "?0K",    "?2K",    "?0J", "?1J"};
  // Final letters of control sequences. This is a pointer, so std::size cannot count them; the 18
  // in the draw below must change with the string.
  static const char* const kEdits = "ABCDEFGHJKLMPX@Sd`";
  std::string s;
  // The size is tested between items only, so the result can run over: a 30-character text item
  // begun at 19999 of 20000 bytes ends at 20029.
  while (s.size() < size) {
    switch (pick(10)) {
      case 0:
      case 1:
      case 2:
        // 20h plus 0 to 5Eh stays within 20h to 7Eh, leaving out controls and DEL.
        for (int n = 1 + pick(30); n > 0; --n) s.push_back(static_cast<char>(0x20 + pick(0x5F)));
        break;
      case 3:
        s += kUtf8[pick(std::size(kUtf8))];
        break;
      case 4:
        s += kControls[pick(std::size(kControls))];
        break;
      case 5: {  // colours and attributes
        static const int kSgr[] = {0, 1, 4, 5, 7, 22, 24, 25, 27, 39, 49};
        s += "\x1b[";
        switch (pick(6)) {
          case 0:
            s += std::to_string(kSgr[pick(std::size(kSgr))]);
            break;
          case 1:
            // Foreground 30 to 37, or background 40 to 47 when the last draw is 1: 3 and 1 give
            // 43.
            s += std::to_string(30 + pick(8) + 10 * pick(2));
            break;
          case 2:
            s += std::to_string(90 + pick(8) + 10 * pick(2));
            break;
          case 3:
            s += (pick(2) ? "38;5;" : "48;5;") + std::to_string(pick(256));
            break;
          case 4:
            s += (pick(2) ? "38;2;" : "48;2;") + std::to_string(pick(256)) + ";" +
                 std::to_string(pick(256)) + ";" + std::to_string(pick(256));
            break;
          default:
            s += "1;" + std::to_string(30 + pick(8)) + ";" + std::to_string(40 + pick(8));
            break;
        }
        s += "m";
        break;
      }
      case 6:
        // Rows up to 27 and columns up to 84 overshoot a 25x80 screen on purpose of coverage: the
        // terminal has to clamp them.
        s += "\x1b[" + std::to_string(1 + pick(27)) + ";" + std::to_string(1 + pick(84)) + "H";
        break;
      case 7:
        s += "\x1b[" + std::to_string(pick(4)) + kEdits[pick(18)];
        break;
      case 8:
        if (pick(3) == 0) {
          int top = 1 + pick(20);
          // The bottom is at least one row below the top, so the region has two rows or more; top
          // 20 with a draw of 5 gives 26, past the end of a 25-row screen.
          s += "\x1b[" + std::to_string(top) + ";" + std::to_string(top + 1 + pick(6)) + "r";
        } else {
          s += std::string("\x1b[") + kModes[pick(std::size(kModes))];
        }
        break;
      default:
        s += "\r\n";
        break;
    }
  }
  return s;
}

inline std::string fixture(const std::string& name) {
  // Binary mode keeps CR LF pairs and control bytes as recorded. A file that cannot be opened
  // yields an empty string, not an exception.
  std::ifstream in(std::string(PCTERM_FIXTURES) + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace pcterm::testing
