#pragma once
// The bytes around a settings block in a resident program's data segment, in
// the order they stand there (and so in the executable file):
//
//   answer area (3 bytes) | program identity: 2 zero bytes + signature start |
//   rest of the signature | signature's zero byte | settings block
//
// The identity query writes the answer area; the configurators find the block
// by the signature. A program image builder places one SettingsArea in the data.
#include <array>
#include <cstddef>
#include <string_view>

#include "pc/le_types.h"
#include "settings/modem_settings_block.h"
#include "settings/voice_settings_block.h"

namespace settings {

inline constexpr std::size_t kSignatureLength = 16;
inline constexpr std::string_view kModemSignature = "Pop-Up Modem sig";
inline constexpr std::string_view kVoiceSignature = "Pop-Up Voice sig";
static_assert(kModemSignature.size() == kSignatureLength);
static_assert(kVoiceSignature.size() == kSignatureLength);

// Identity: the two zero bytes in front of the signature and its first characters.
inline constexpr std::size_t kModemIdentityLength = 15;
inline constexpr std::size_t kVoiceIdentityLength = 11;

template <typename Block>
struct SettingsArea {
  pc::le16 answer_segment;                         // data segment of the copy that answered
  pc::u8 answer_flag;                              // decremented by an answering copy
  std::array<pc::u8, 2> identity_zeros;            // first bytes of the identity
  std::array<pc::u8, kSignatureLength> signature;  // no terminator of its own
  pc::u8 signature_end;                            // the signature's zero byte
  Block block;
};

using ModemSettingsArea = SettingsArea<ModemSettingsBlock>;
using VoiceSettingsArea = SettingsArea<VoiceSettingsBlock>;

// Offsets inside a SettingsArea; add the area's own offset in the data segment.
inline constexpr std::size_t kAnswerSegmentOffset = 0;
inline constexpr std::size_t kAnswerFlagOffset = 2;
inline constexpr std::size_t kIdentityOffset = 3;
inline constexpr std::size_t kSignatureOffset = 5;
inline constexpr std::size_t kBlockOffset = 22;

static_assert(offsetof(ModemSettingsArea, answer_segment) == kAnswerSegmentOffset);
static_assert(offsetof(ModemSettingsArea, answer_flag) == kAnswerFlagOffset);
static_assert(offsetof(ModemSettingsArea, identity_zeros) == kIdentityOffset);
static_assert(offsetof(ModemSettingsArea, signature) == kSignatureOffset);
static_assert(offsetof(ModemSettingsArea, signature_end) == 21);
static_assert(offsetof(ModemSettingsArea, block) == kBlockOffset);
static_assert(sizeof(ModemSettingsArea) == kBlockOffset + 920);
static_assert(offsetof(VoiceSettingsArea, answer_segment) == kAnswerSegmentOffset);
static_assert(offsetof(VoiceSettingsArea, answer_flag) == kAnswerFlagOffset);
static_assert(offsetof(VoiceSettingsArea, identity_zeros) == kIdentityOffset);
static_assert(offsetof(VoiceSettingsArea, signature) == kSignatureOffset);
static_assert(offsetof(VoiceSettingsArea, signature_end) == 21);
static_assert(offsetof(VoiceSettingsArea, block) == kBlockOffset);
static_assert(sizeof(VoiceSettingsArea) == kBlockOffset + 334);
static_assert(kModemIdentityLength <= 2 + kSignatureLength);

// The areas as built into the program images: answer area and identity zeros
// cleared, the signature, its zero byte and the image's initial block.
ModemSettingsArea modem_image_area();
VoiceSettingsArea voice_image_area();

}  // namespace settings
