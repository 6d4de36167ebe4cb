/*
 * Patches a settings block built from the configuration text into an executable, at a place found
 * by scanning for a signature. Both entry points hand one shared procedure their file name,
 * signature, messages and block builder. It reads the text, opens the executable, builds the
 * block, searches and writes, and the first step that fails ends the run with its own message and
 * exit status 1. Once the executable is open, each way out closes it before printing.
 */
#include "configure/configurator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "configure/block_config.h"
#include "configure/signature_search.h"
#include "settings/block_bytes.h"
#include "settings/settings_area.h"
#include "setup/config_file.h"

namespace configure {
namespace {

constexpr std::size_t kSearchChunk = 4096;

struct Program {
  std::string_view executable;
  std::string_view signature;
  // A reference, so the messages must outlive the run; both callers pass namespace-scope
  // constants.
  const ConfiguratorMessages& messages;
};

void say(ConfiguratorIo& io, std::string_view message) {
  io.print(std::string(message) + std::string(setup::kLineEnd));
}

std::optional<std::uint32_t> search_executable(ConfiguratorIo& io, std::string_view signature) {
  // The matcher lives outside the chunk loop, so a signature split across two chunks can still
  // match.
  SignatureMatcher matcher(signature);
  std::array<std::uint8_t, kSearchChunk> chunk;
  std::uint32_t offset = 0;
  for (std::size_t count; (count = io.read_executable(offset, chunk)) > 0; offset += count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (matcher.feed(chunk[i])) {
        return offset + static_cast<std::uint32_t>(i) + kBlockAfterSignatureEnd;
      }
    }
  }
  return std::nullopt;
}

// Writes the block; on failure puts back the bytes that stood there and the
// file's old length, so that nothing is left half written.
bool write_block(ConfiguratorIo& io, std::uint32_t position, std::span<const std::uint8_t> block) {
  const std::uint32_t size = io.executable_size();
  // Bytes of the block's range already in the file: with size 1000, position 900 and a 300-byte
  // block, 100. Testing position first keeps the unsigned subtraction from wrapping.
  const std::size_t present =
      position < size ? std::min<std::size_t>(block.size(), size - position) : 0;
  std::vector<std::uint8_t> original(present);
  if (io.read_executable(position, original) != present) return false;
  if (io.write_executable(position, block)) return true;
  io.write_executable(position, original);
  if (position + block.size() > size) io.truncate_executable(size);
  return false;
}

// Block is deduced from the builder's type. Default arguments are lost through a function pointer,
// so the count must be passed explicitly.
template <typename Block>
int run(ConfiguratorIo& io, const Program& program,
        Block (*build)(std::string_view, std::size_t*)) {
  std::optional<std::string> config = io.read_text_file(setup::kConfigFileName);
  if (!config) {
    say(io, program.messages.config_missing);
    return kExitFailure;
  }
  if (!io.open_executable(program.executable)) {
    say(io, program.messages.executable_missing);
    return kExitFailure;
  }
  // A file in which not one key is found (empty, cut short, not config.dwv
  // at all) would blank every preset: the executable is left as it is.
  std::size_t keys_found = 0;
  const settings::RecordBytes<Block> block = settings::to_bytes(build(*config, &keys_found));
  if (keys_found == 0) {
    io.close_executable();
    say(io, program.messages.no_settings);
    return kExitFailure;
  }

  std::optional<std::uint32_t> position = search_executable(io, program.signature);
  if (!position) {
    io.close_executable();
    say(io, program.messages.signature_missing);
    return kExitFailure;
  }
  bool written = write_block(io, *position, block);
  // Closed before either result is tested, so a failed write still closes the file and a failed
  // close is reported as a failed write.
  bool closed = io.close_executable();
  if (!written || !closed) {
    say(io, program.messages.write_failed);
    return kExitFailure;
  }
  say(io, program.messages.complete);
  return kExitSuccess;
}

}  // namespace

int run_modemcfg(ConfiguratorIo& io) {
  return run(io, Program{kModemExecutable, settings::kModemSignature, kModemcfgMessages},
             &modemcfg_block);
}

int run_voicecfg(ConfiguratorIo& io) {
  return run(io, Program{kVoiceExecutable, settings::kVoiceSignature, kVoicecfgMessages},
             &voicecfg_block);
}

}  // namespace configure
