#pragma once
// The resident frame shared by KTMODEM and KTVOICE: installation as a resident
// program, the keyboard-service hook with activation of the pop-up, the return
// to the application, and keystroke feeding.
//
// Every operation takes the machine and the program's data segment, whose offset
// 0 holds the ResLibState; nothing else is kept between calls.
#include <cstdint>
#include <functional>

#include "pc/machine.h"
#include "pc/program_start.h"
#include "resident/reslib_state.h"

namespace resident {

// The code that runs at every activation, on the pop-up's own stack.
using PopUpEntry = std::function<void(pc::Machine& m, std::uint16_t data_segment)>;

ResLibState& state(pc::Machine& m, std::uint16_t data_segment);

// Asks the keyboard-service chain whether a resident program with this
// identity uses scan_code as its invocation key. True when one answered; the
// answer area in front of the identity then holds its data segment.
bool find_resident_copy(pc::Machine& m, std::uint16_t data_segment, std::uint8_t scan_code,
                        std::uint16_t identity_offset, std::uint8_t identity_length);
// Asks for every invocation scan code from 15 to 132 in turn; true at the
// first copy that answers.
bool find_resident_copy_under_any_key(pc::Machine& m, std::uint16_t data_segment,
                                      std::uint16_t identity_offset, std::uint8_t identity_length);
// Data segment of the copy that answered the last successful query.
std::uint16_t resident_copy_segment(pc::Machine& m, std::uint16_t data_segment,
                                    std::uint16_t identity_offset);
// Copies length bytes at offset of this program's data to the same offset of the
// copy found last, with interrupts disabled.
void copy_to_resident(pc::Machine& m, std::uint16_t data_segment, std::uint16_t identity_offset,
                      std::uint16_t offset, std::uint16_t length);

struct InstallRequest {
  std::uint8_t scan_code;
  std::uint16_t identity_offset;
  std::uint8_t identity_length;
  std::uint16_t stack_size;
  // Offset where the installation-only data begins; its memory becomes the
  // graphics save buffer and the pop-up stack.
  std::uint16_t installation_start;
  PopUpEntry pop_up_entry;
};

// Stays resident with the keyboard hook in place (or ends when a copy already
// answers for the scan code). Never returns: the pop-up entry runs at each
// activation.
[[noreturn]] void install_resident(pc::Machine& m, const pc::ProgramStart& start,
                                   const InstallRequest& request);

// Resident paragraphs install_resident keeps for a program.
std::uint16_t resident_paragraphs(const pc::ProgramStart& start, std::uint16_t resident_stack_top);

// Ends the pop-up and lets the interrupted keyboard call finish.
[[noreturn]] void return_to_application(pc::Machine& m, std::uint16_t data_segment);

// Ends the pop-up; the application then reads the NUL-terminated feed text at
// text_offset of the program's data, one key per read. An empty text just returns.
[[noreturn]] void feed_text_and_return(pc::Machine& m, std::uint16_t data_segment,
                                       std::uint16_t text_offset);
// Ends the pop-up; the application's next read gets the invocation key itself.
[[noreturn]] void feed_invocation_key_and_return(pc::Machine& m, std::uint16_t data_segment);

// The byte that starts a two-byte key in a feed text.
constexpr std::uint8_t feed_escape = 0x5C;

// Application screen save and restore around the pop-up's windows.
void enter_video(pc::Machine& m, std::uint16_t data_segment);
void leave_video(pc::Machine& m, std::uint16_t data_segment);
void program_mode(pc::Machine& m, std::uint16_t data_segment, std::uint8_t mode);
void set_cursor_shape(pc::Machine& m, std::uint16_t data_segment);

}  // namespace resident
