// XMODEM with lrzsz across the serial back-ends, with a minimal XMODEM-CRC
// receiver and sender running on the virtual PC:
// - pty: `sx` on the pty's slave sends a file to the PC;
// - modem: the PC dials a `pipe:rx` entry and sends a file to `rx`.
// Both directions of the line carry protocol bytes, and lrzsz exits 0 only
// when every block was acknowledged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/serial/pty_line.h"
#include "host/serial/serial_backend.h"
#include "pc/boot.h"
#include "pc/machine.h"
#include "serial_test_guest.h"

extern char** environ;

namespace {

using pc::kSecond;

constexpr std::uint8_t SOH = 0x01, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18, CRC_MODE = 'C';
constexpr std::size_t kBlock = 128;

std::uint16_t crc16(const std::uint8_t* data, std::size_t size) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Bytes no line discipline or escaping leaves alone: every value, XON and
// XOFF, 0xFF and the telnet and XMODEM control bytes among them.
std::string test_file(std::size_t size) {
  std::string data;
  for (std::size_t i = 0; i < size; ++i) data += static_cast<char>((i * 37 + i / 256) & 0xFF);
  return data;
}

std::string padded(std::string data) {
  data.append((kBlock - data.size() % kBlock) % kBlock, '\x1A');
  return data;
}

bool lrzsz_installed() {
  return access("/usr/bin/sx", X_OK) == 0 && access("/usr/bin/rx", X_OK) == 0;
}

struct XmodemTest : ::testing::Test {
  std::filesystem::path drive;
  pc::Machine m{pc::MachineConfig{}};
  serial_test::GuestUart com1{m};
  bool done = false;

  XmodemTest() {
    pc::boot(m);
    std::string pattern = (std::filesystem::temp_directory_path() / "dw_xmodem_XXXXXX").string();
    drive = mkdtemp(pattern.data());
  }
  ~XmodemTest() override { std::filesystem::remove_all(drive); }

  // XMODEM-CRC receiver: asks with 'C' every 3 seconds until the sender starts;
  // every good block is acknowledged. Empty when the transfer failed.
  std::optional<std::string> receive_file() {
    std::string file;
    std::uint8_t expected = 1;
    bool started = false;
    for (int tries = 0; tries < 20;) {
      if (!started) com1.put(CRC_MODE);
      std::optional<std::uint8_t> head = com1.get(3 * kSecond);
      if (!head) {
        ++tries;
        if (started) com1.put(NAK);
        continue;
      }
      if (*head == EOT) {
        com1.put(ACK);
        return file;
      }
      if (*head == CAN) return std::nullopt;
      if (*head != SOH) continue;
      started = true;
      std::uint8_t block[kBlock + 4];
      bool whole = true;
      for (std::uint8_t& b : block) {
        std::optional<std::uint8_t> got = com1.get(kSecond);
        if (!got) {
          whole = false;
          break;
        }
        b = *got;
      }
      const std::uint16_t crc =
          static_cast<std::uint16_t>(block[kBlock + 2] << 8 | block[kBlock + 3]);
      if (!whole || block[0] != static_cast<std::uint8_t>(~block[1]) ||
          crc16(block + 2, kBlock) != crc) {
        ++tries;
        com1.put(NAK);
        continue;
      }
      if (block[0] == expected) {
        file.append(reinterpret_cast<char*>(block + 2), kBlock);
        ++expected;
      }
      com1.put(ACK);
    }
    return std::nullopt;
  }

  // XMODEM-CRC sender: waits for the receiver's 'C', sends each block until it
  // is acknowledged, then EOT. False when the receiver gave up or never answered.
  bool send_file(const std::string& data) {
    std::optional<std::uint8_t> start;
    while ((start = com1.get(10 * kSecond)) && *start != CRC_MODE) {
    }
    if (!start) return false;
    std::string blocks = padded(data);
    for (std::size_t n = 0; n < blocks.size() / kBlock; ++n) {
      std::string frame = {static_cast<char>(SOH), static_cast<char>(n + 1),
                           static_cast<char>(~(n + 1))};
      frame += blocks.substr(n * kBlock, kBlock);
      std::uint16_t crc =
          crc16(reinterpret_cast<const std::uint8_t*>(blocks.data()) + n * kBlock, kBlock);
      frame += static_cast<char>(crc >> 8);
      frame += static_cast<char>(crc & 0xFF);
      std::optional<std::uint8_t> answer;
      for (int tries = 0; tries < 10; ++tries) {
        com1.put(frame);
        while ((answer = com1.get(10 * kSecond)) && *answer != ACK && *answer != NAK &&
               *answer != CAN) {
        }
        if (!answer || *answer != NAK) break;
      }
      if (!answer || *answer != ACK) return false;
    }
    com1.put(EOT);
    std::optional<std::uint8_t> answer = com1.get(10 * kSecond);
    return answer && *answer == ACK;
  }
};

TEST_F(XmodemTest, SxOnThePtySlaveSendsAFileToTheVirtualPc) {
  if (!lrzsz_installed()) GTEST_SKIP() << "lrzsz (sx, rx) is not installed";
  std::string error;
  host::SerialBackend backend = host::make_serial_backend("pty", drive, &error);
  ASSERT_TRUE(backend.line) << error;
  const std::string slave = dynamic_cast<host::PtyLine&>(*backend.line).slave_name();
  m.attach_serial(1, backend.line.get());

  const std::string data = test_file(300);
  std::ofstream(drive / "data.bin", std::ios::binary) << data;
  // sx with the slave as its terminal, as a user would run it in a shell.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, slave.c_str(), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = "sx", file = (drive / "data.bin").string();
  char* argv[] = {program.data(), file.data(), nullptr};
  pid_t sx = 0;
  ASSERT_EQ(posix_spawnp(&sx, "sx", &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  std::optional<std::string> received;
  bool saw_carrier = false;
  m.start([&] {
    com1.open(0xE3);                                          // 9600 baud, 8N1
    saw_carrier = com1.wait_for_carrier(true, 30 * kSecond);  // sx has the slave open
    if (saw_carrier) received = receive_file();
    com1.drain();
    done = true;
  });
  // The machine runs on until sx has seen the last ACK and ended.
  int status = 0;
  bool sx_ended = false;
  bool finished = serial_test::run_against_host(m, backend, [&] {
    if (!sx_ended) sx_ended = waitpid(sx, &status, WNOHANG) == sx;
    return done && sx_ended;
  });
  if (!sx_ended) {
    kill(sx, SIGKILL);
    waitpid(sx, &status, 0);
  }
  ASSERT_TRUE(finished) << "received " << com1.received.size() << " bytes; sx ended: " << sx_ended;
  EXPECT_TRUE(saw_carrier);
  ASSERT_TRUE(received);
  EXPECT_EQ(*received, padded(data));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "sx ended with status " << status;
}

// rx flushes its terminal input after each ACK, which on a pty loses bytes of
// the next block: pipe: keeps every one.
TEST_F(XmodemTest, TheVirtualPcSendsAFileToRxOnAPipeEntryThroughTheModem) {
  if (!lrzsz_installed()) GTEST_SKIP() << "lrzsz (sx, rx) is not installed";
  std::ofstream(drive / "phonebook.txt") << "77  pipe:rx -c got.bin\n";
  std::string error;
  host::SerialBackend backend = host::make_serial_backend("modem", drive, &error);
  ASSERT_TRUE(backend.line) << error;
  m.attach_serial(1, backend.line.get());

  const std::string data = test_file(700);
  bool connected = false, sent = false, ended = false;
  m.start([&] {
    com1.open(0xE3);  // 9600 baud, 8N1
    com1.put("ATE0DT77\r");
    connected = com1.wait_for("CONNECT\r\n", 60 * kSecond) != std::string::npos;
    if (connected) sent = send_file(data);
    // rx ends after the transfer, and with it the call.
    if (sent) ended = com1.wait_for("NO CARRIER\r\n", 30 * kSecond) != std::string::npos;
    done = true;
  });
  ASSERT_TRUE(serial_test::run_against_host(m, backend, [&] { return done; })) << com1.received;
  EXPECT_TRUE(connected) << com1.received;
  EXPECT_TRUE(sent);
  EXPECT_TRUE(ended);
  std::stringstream got;
  got << std::ifstream(drive / "got.bin", std::ios::binary).rdbuf();
  EXPECT_EQ(got.str(), padded(data));
}

}  // namespace
